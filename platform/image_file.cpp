/*
 * Owns one POSIX descriptor per ImageFile: open checks and measures the file, read takes its bytes
 * in order, and the destructor closes it. A negative fd_ means nothing is open, and moves pass the
 * descriptor on so that it is closed once.
 */
#include "platform/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexa {

// Lengths past 4 GiB must come out whole, not wrapped into a small number.
static_assert(sizeof(off_t) >= sizeof(std::uint64_t), "file offsets must hold 64 bits");

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  // Without this test, a self-move would close the descriptor and keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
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
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the kind check below then
  // refuses it.
  file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd_ < 0) {
    // errno is saved before the return, because on the later failure paths the destructor of
    // `file` calls close, which may change it.
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  struct stat status {};
  if (::fstat(file.fd_, &status) != 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  // The length is where the end lies, as a seek finds it.
  if (failed_at != nullptr) *failed_at = Stage::measuring;
  const off_t end = ::lseek(file.fd_, 0, SEEK_END);
  // Seeking back matters: without it the first read would start at the end and give nothing.
  if (end < 0 || ::lseek(file.fd_, 0, SEEK_SET) != 0) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  file.size_ = static_cast<std::uint64_t>(end);
  return file;
}

std::size_t ImageFile::read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + done, buffer.size() - done);
    // A signal may interrupt a read before any byte arrives, so that read is repeated; other
    // errors and the end of the file stop the loop with the count so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace vexa
