/*
 * Prepares a Windows console for escape sequences and UTF-8 output; elsewhere it just answers
 * true.
 */
#include "platform/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace vexa {

bool enable_console_sequences([[maybe_unused]] int fd) {
#ifdef _WIN32
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  // GetConsoleMode fails on a file or pipe, so redirected output gets false.
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  SetConsoleOutputCP(CP_UTF8);
  return true;
#else
  return true;
#endif
}

}  // namespace vexa
