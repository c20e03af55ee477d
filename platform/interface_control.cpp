/*
 * Sets or clears an interface's IFF_UP flag with two ioctl requests on a short-lived datagram
 * socket. The flags are read first and written back with one bit changed, so the others keep their
 * values.
 */
#include "platform/interface_control.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexa {
namespace {

// The socket the interface requests go through: any will do; closed on every path.
class ControlSocket {
 public:
  ControlSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~ControlSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Must be called right after the failing call; the returned code is built before ControlSocket's
// destructor runs close, which could change errno.
std::error_code last_error() {
  return {errno, std::generic_category()};
}

}  // namespace

std::error_code set_interface_up(const std::string& name, bool up) {
  // IFNAMSIZ counts the closing NUL, so a name of exactly that length is refused; the zeroed
  // request supplies the NUL after the copy.
  if (name.empty() || name.size() >= IFNAMSIZ)
    return std::make_error_code(std::errc::invalid_argument);
  const ControlSocket control;
  if (control.fd() < 0) return last_error();
  ifreq request{};
  std::memcpy(request.ifr_name, name.data(), name.size());
  if (::ioctl(control.fd(), SIOCGIFFLAGS, &request) != 0) return last_error();
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
  }
  if (::ioctl(control.fd(), SIOCSIFFLAGS, &request) != 0) return last_error();
  return {};
}

}  // namespace vexa
