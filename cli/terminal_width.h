#pragma once
// How wide and how tall the terminal is, asked at each redraw since a window may be resized during
// a run.

#include <cstddef>

namespace vexa::cli {

// The columns of the terminal on `fd`; a terminal that does not say falls back to $COLUMNS, then
// to 80.
std::size_t terminal_width(int fd);

// The rows of the terminal on `fd`; a terminal that does not say falls back to $LINES, then to
// 24.
std::size_t terminal_height(int fd);

}  // namespace vexa::cli
