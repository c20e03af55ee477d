/*
 * Looks a Winsock error number up in a fixed table and falls back to the system category for the
 * rest.
 */
#include "platform/winsock_error.h"

#include <winsock2.h>

#include <cerrno>

namespace vexa {

std::error_code winsock_error(int code) {
  struct Pair {
    int winsock;
    int posix;
  };
  // A receive time-out is reported by Linux as "would block"; the core reads it that way.
  static constexpr Pair pairs[] = {
      {WSAETIMEDOUT, EAGAIN},
      {WSAEWOULDBLOCK, EWOULDBLOCK},
      {WSAEINTR, EINTR},
      {WSAEACCES, EACCES},
      {WSAEMSGSIZE, EMSGSIZE},
      {WSAEADDRINUSE, EADDRINUSE},
      {WSAEADDRNOTAVAIL, EADDRNOTAVAIL},
      {WSAECONNRESET, ECONNRESET},
      {WSAECONNREFUSED, ECONNREFUSED},
      {WSAENETDOWN, ENETDOWN},
      {WSAENETUNREACH, ENETUNREACH},
      {WSAEHOSTUNREACH, EHOSTUNREACH},
      {WSAENOBUFS, ENOBUFS},
      {WSAEINVAL, EINVAL},
      {WSAEFAULT, EFAULT},
      {WSAENOTSOCK, ENOTSOCK},
      {WSAEAFNOSUPPORT, EAFNOSUPPORT},
      {WSAEDESTADDRREQ, EDESTADDRREQ},
  };
  for (const Pair& pair : pairs) {
    // WSAECONNRESET, for example, leaves as ECONNRESET in the generic category, so it compares
    // equal to std::errc::connection_reset.
    if (pair.winsock == code) return {pair.posix, std::generic_category()};
  }
  // Zero is not in the table either: it passes through and tests as no error.
  return {code, std::system_category()};
}

std::error_code last_winsock_error() {
  // Call this straight after the failure, since a later Winsock call may overwrite the value.
  return winsock_error(WSAGetLastError());
}

}  // namespace vexa
