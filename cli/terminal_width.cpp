#include "cli/terminal_width.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/console.h"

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

// What a terminal that does not say is taken to be.
constexpr std::size_t fallback_columns = 80;
constexpr std::size_t fallback_rows = 24;

// The terminal's own answer; a size it does not give is zero.
struct AskedSize {
  std::size_t columns = 0;
  std::size_t rows = 0;
};

AskedSize asked_size(int fd) {
  AskedSize asked;
#ifdef _WIN32
  // The console window's visible size, not its buffer's (which is often far larger).
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetConsoleScreenBufferInfo(console, &info)) {
    if (info.srWindow.Right >= info.srWindow.Left)
      asked.columns = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    if (info.srWindow.Bottom >= info.srWindow.Top)
      asked.rows = static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
  }
#else
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
    asked.columns = size.ws_col;
    asked.rows = size.ws_row;
  }
#endif
  return asked;
}

}  // namespace

std::size_t terminal_width(int fd) {
  if (const std::size_t columns = asked_size(fd).columns) return columns;
  if (const std::size_t columns = size_from_environment("COLUMNS")) return columns;
  return fallback_columns;
}

std::size_t terminal_height(int fd) {
  if (const std::size_t rows = asked_size(fd).rows) return rows;
  if (const std::size_t rows = size_from_environment("LINES")) return rows;
  return fallback_rows;
}

bool stdout_takes_drawing() {
  const char* term = std::getenv("TERM");
  const bool dumb = term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
  return isatty(STDOUT_FILENO) == 1 && !dumb && enable_console_sequences(STDOUT_FILENO);
}

}  // namespace vexa::cli
