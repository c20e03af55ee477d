#include "cli/terminal_width.h"

#include <sys/ioctl.h>

#include <cstdlib>

namespace vexa::cli {

std::size_t terminal_width(int fd) {
  constexpr std::size_t fallback_width = 80;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value < 10000) return value;
  }
  return fallback_width;
}

}  // namespace vexa::cli
