#include "cli/terminal_width.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

#include <cstdlib>

namespace vexa::cli {

namespace {

// A size from the environment, as a shell sets it; zero when it is missing or no number.
std::size_t size_from_environment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value < 10000 ? value : 0;
}

}  // namespace

std::size_t terminal_width(int fd) {
  constexpr std::size_t fallback_width = 80;
#ifdef _WIN32
  // The console window's visible width, not its buffer's (which is often far wider).
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetConsoleScreenBufferInfo(console, &info) && info.srWindow.Right >= info.srWindow.Left)
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  if (const std::size_t columns = size_from_environment("COLUMNS")) return columns;
  return fallback_width;
}

std::size_t terminal_height(int fd) {
  constexpr std::size_t fallback_height = 24;
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetConsoleScreenBufferInfo(console, &info) && info.srWindow.Bottom >= info.srWindow.Top)
    return static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
#else
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
#endif
  if (const std::size_t lines = size_from_environment("LINES")) return lines;
  return fallback_height;
}

}  // namespace vexa::cli
