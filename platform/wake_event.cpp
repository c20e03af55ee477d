#include "platform/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vexa {

WakeEvent::WakeEvent(std::error_code& error) : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) error = {errno, std::system_category()};
}

WakeEvent::~WakeEvent() {
  if (fd_ >= 0) ::close(fd_);
}

bool WakeEvent::is_open() const {
  return fd_ >= 0;
}

void WakeEvent::raise() {
  // Only the first raise since the last clear writes: news in bulk costs one system call.
  if (fd_ < 0 || raised_.exchange(true)) return;
  const std::uint64_t one = 1;
  static_cast<void>(::write(fd_, &one, sizeof one));
}

void WakeEvent::clear() {
  if (fd_ < 0) return;
  // Drained first, lowered then: a raise between the two finds the flag up and writes nothing,
  // but its news is there for the look that follows the clear; one after them writes again.
  std::uint64_t count = 0;
  static_cast<void>(::read(fd_, &count, sizeof count));
  raised_.store(false);
}

NativeSocket WakeEvent::native_handle() const {
  return fd_;
}

}  // namespace vexa
