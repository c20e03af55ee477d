#pragma once
// A firmware image file opened for reading and measured: the one place that opens images, for
// the Browse check, the channel download and the boot server alike. Only regular files open
// (a directory, a pipe or a device counts as not found), and opening never blocks, so a named
// pipe cannot hold up the caller.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <system_error>

namespace vexa {

// Both protocols count an image's bytes in 32 bits (the size command, the boot server's size).
inline constexpr std::uint64_t largest_image_size = std::numeric_limits<std::uint32_t>::max();

class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  enum class Stage { opening, measuring };

  // Opens and measures `path`, positioned at its start. On failure the file is closed, `error`
  // tells why (no_such_file_or_directory also for what is not a regular file) and, when asked,
  // `failed_at` tells whether the file did not open or opened but could not be measured.
  static ImageFile open(const std::filesystem::path& path, std::error_code& error,
                        Stage* failed_at = nullptr);

  bool is_open() const { return fd_ >= 0; }
  // The length in bytes, in 64 bits so that a file past 4 GiB is never taken for a small one.
  std::uint64_t size() const { return size_; }
  bool fits_32_bits() const { return size_ <= largest_image_size; }

  // Reads up to `buffer.size()` bytes from the current position; fewer only at the end of the
  // file or on an error. Returns the count.
  std::size_t read(std::span<std::uint8_t> buffer);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace vexa
