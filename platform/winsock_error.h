#pragma once
// Winsock's errors in the terms the rest of the program compares: the core tests a failed call
// against the POSIX values (would-block, interrupted, access denied, message too long, address
// in use ...), so each Winsock error with a POSIX meaning becomes that value of the generic
// category, which also names it in the log. Errors without one keep Winsock's own number, and
// Windows' own text as their meaning.

#include <system_error>

namespace vexa {

std::error_code winsock_error(int code);
// The calling thread's last Winsock error (WSAGetLastError), mapped as above.
std::error_code last_winsock_error();

}  // namespace vexa
