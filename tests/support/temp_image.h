#pragma once
// Image files for tests: a recognisable byte pattern written to a temporary file that goes away
// with the object.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexa::testing {

// Bytes that differ from position to position (and from seed to seed), so a shifted or stale
// byte shows up in a comparison.
inline std::vector<std::uint8_t> pattern(std::size_t size, std::size_t seed = 3) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class TempImage {
 public:
  explicit TempImage(const std::vector<std::uint8_t>& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("vexa-image-" + std::to_string(getpid()) + "-" + std::to_string(next_++) + ".bin")) {
    write_file(path_, bytes);
  }
  ~TempImage() { std::filesystem::remove(path_); }
  TempImage(const TempImage&) = delete;
  TempImage& operator=(const TempImage&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

}  // namespace vexa::testing
