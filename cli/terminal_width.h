#pragma once
// How wide and how tall the terminal is, asked at each redraw since a window may be resized during
// a run, and whether it can be drawn on at all.

#include <cstddef>

namespace vexa::cli {

// The columns of the terminal on `fd`; a terminal that does not say falls back to $COLUMNS, then
// to 80.
std::size_t terminal_width(int fd);

// The rows of the terminal on `fd`; a terminal that does not say falls back to $LINES, then to
// 24.
std::size_t terminal_height(int fd);

// Whether standard output is a terminal the live displays can draw on: not redirected, not
// TERM=dumb, and taking cursor and colour sequences (a Windows console is switched to them here).
bool stdout_takes_drawing();

}  // namespace vexa::cli
