#pragma once
// The meaning of a POSIX error number, as the logs print it after the number. Windows' C
// runtime knows no text for the network errors (their numbers start at 100 there), so on
// Windows those carry their own, worded as on Linux, and the logs read the same on both.

#include <string>

namespace vexa {

std::string error_text(int code);

}  // namespace vexa
