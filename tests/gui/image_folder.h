#pragma once
// A folder of firmware images (and any other file a test needs beside them) for the dialogs'
// tests: made fresh, and removed with everything in it when the object goes. The main dialog's
// start-up scan looks in the working directory, so a test that wants the images found moves
// into the folder for a while (WorkingDirectory, declared after the folder so it leaves first).

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/temp_image.h"

namespace vexa::gui::testing {

// One file of the folder and what it holds.
struct FolderFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class ImageFolder {
 public:
  // A folder of its own under the temporary folder, holding `files`. Named after the process
  // and a count, so neither the tests of one program nor the programs running side by side
  // share one.
  explicit ImageFolder(std::initializer_list<FolderFile> files = {})
      : ImageFolder(std::filesystem::temp_directory_path() /
                        ("vexa-gui-" + std::to_string(getpid()) + "-" + std::to_string(next_++)),
                    files) {}
  // The folder at `path`, emptied first, holding `files`: for a picture that shows the folder's
  // name.
  ImageFolder(const std::filesystem::path& path, std::initializer_list<FolderFile> files) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    path_ = std::filesystem::canonical(path);
    for (const FolderFile& file : files)
      write(file.name, file.bytes);
  }
  ~ImageFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  // The folder as the process names it once inside it (symbolic links resolved).
  const std::filesystem::path& path() const { return path_; }

  // The file `name` in the folder, holding `bytes`; returns its path.
  std::filesystem::path write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    vexa::testing::write_file(file, bytes);
    return file;
  }
  // The file `name` in the folder, `size` bytes of the test pattern.
  std::filesystem::path write(const std::string& name, std::size_t size) const {
    return write(name, vexa::testing::pattern(size));
  }
  // The file `name` in the folder, holding `text` as it is.
  std::filesystem::path write_text(const std::string& name, std::string_view text) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    return file;
  }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

}  // namespace vexa::gui::testing
