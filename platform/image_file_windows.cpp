// ImageFile on Windows: the C runtime's descriptors opened by wide path, so names outside the
// ANSI code page open too. A Windows open does not block on what is not a regular file; the
// check of the file's kind stays.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/image_file.h"

namespace vexa {

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::_close(fd_);
}

ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ImageFile ImageFile::open(const std::filesystem::path& path, std::error_code& error,
                          Stage* failed_at) {
  error.clear();
  if (failed_at != nullptr) *failed_at = Stage::opening;
  ImageFile file;
  file.fd_ = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (file.fd_ < 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  struct _stat64 status {};
  if (::_fstat64(file.fd_, &status) != 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  // The length is where the end lies, as a seek finds it, in 64 bits.
  if (failed_at != nullptr) *failed_at = Stage::measuring;
  const __int64 end = ::_lseeki64(file.fd_, 0, SEEK_END);
  if (end < 0 || ::_lseeki64(file.fd_, 0, SEEK_SET) != 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  file.size_ = static_cast<std::uint64_t>(end);
  return file;
}

std::size_t ImageFile::read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < buffer.size()) {
    // _read takes at most an unsigned int's worth at a time.
    const std::size_t chunk = std::min<std::size_t>(buffer.size() - done, 1u << 30);
    const int got = ::_read(fd_, buffer.data() + done, static_cast<unsigned>(chunk));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace vexa
