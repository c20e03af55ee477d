/*
 * Turns an error number into text, on Windows from a fixed table first, and otherwise from the
 * standard library's generic category.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <system_error>

namespace vexa {

std::string error_text(int code) {
#ifdef _WIN32
  struct Text {
    int code;
    const char* text;
  };
  static constexpr Text texts[] = {
      {ETIMEDOUT, "Connection timed out"},
      {EMSGSIZE, "Message too long"},
      {EWOULDBLOCK, "Resource temporarily unavailable"},
      {EDESTADDRREQ, "Destination address required"},
      {EADDRINUSE, "Address already in use"},
      {EADDRNOTAVAIL, "Cannot assign requested address"},
      {ECONNRESET, "Connection reset by peer"},
      {ECONNREFUSED, "Connection refused"},
      {ENETDOWN, "Network is down"},
      {ENETUNREACH, "Network is unreachable"},
      {EHOSTUNREACH, "No route to host"},
      {ENOBUFS, "No buffer space available"},
      {ENOTSOCK, "Socket operation on non-socket"},
      {EAFNOSUPPORT, "Address family not supported by protocol"},
      {EOPNOTSUPP, "Operation not supported"},
  };
  // The table is searched before the library is asked, so its wording wins for a listed code.
  for (const Text& text : texts) {
    if (text.code == code) return text.text;
  }
#endif
  // On Windows only codes outside the table get here, such as ENOENT; elsewhere every code does.
  return std::generic_category().message(code);
}

}  // namespace vexa
