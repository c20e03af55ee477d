// Plays what a program wrote to a terminal on a terminal of its own, so a test can see what a
// person would have seen, scroll-back included:
//
//   terminal_replay ROWS COLUMNS CAPTURE TEXT_OUT [OFFSET:COLUMNS]...
//
// Each OFFSET:COLUMNS resizes the terminal to COLUMNS once the capture has been played up to
// OFFSET (a byte count: the capture's size just before the window was resized), or up to the
// start of the line being written there, so no escape sequence or character is cut in two.
// TEXT_OUT gets the lines scrolled off the top followed by the screen at the end, trailing
// blanks dropped. Standard output gets what the cursor-up moves did, one "name value" a line:
//   erases         runs of cursor-up moves (each takes a live block off the screen)
//   tallest_erase  the most lines one run moved up: the tallest block taken off
//   past_top       moves that found the cursor on the top row already: what they were meant to
//                  reach had scrolled away, and stays behind as a stale copy
// Only the sequences the command line writes are known (see tests/support/terminal_screen.h);
// any other escape sequence exits 3, so a new one in the program makes the test look again
// instead of passing on a wrong picture.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/terminal_screen.h"

namespace {

// "OFFSET:COLUMNS" read; none when it does not read.
bool read_resize(const char* text, std::pair<std::size_t, std::size_t>& resize) {
  char* end = nullptr;
  resize.first = std::strtoul(text, &end, 10);
  if (end == text || *end != ':') return false;
  const char* columns = end + 1;
  resize.second = std::strtoul(columns, &end, 10);
  return end != columns && *end == '\0' && resize.second > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::size_t, std::size_t>> resizes;
  for (int i = 5; i < argc; ++i) {
    std::pair<std::size_t, std::size_t> resize;
    if (!read_resize(argv[i], resize) ||
        (!resizes.empty() && resize.first < resizes.back().first)) {
      std::fprintf(stderr, "terminal_replay: '%s' is no OFFSET:COLUMNS in order\n", argv[i]);
      return 2;
    }
    resizes.push_back(resize);
  }
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: terminal_replay ROWS COLUMNS CAPTURE TEXT_OUT [OFFSET:COLUMNS]...\n");
    return 2;
  }
  const std::size_t rows = std::strtoul(argv[1], nullptr, 10);
  const std::size_t columns = std::strtoul(argv[2], nullptr, 10);
  std::ifstream capture(argv[3], std::ios::binary);
  if (rows == 0 || columns == 0 || !capture) {
    std::fprintf(stderr, "terminal_replay: needs a size and a capture it can read\n");
    return 2;
  }
  const std::string bytes{std::istreambuf_iterator<char>(capture),
                          std::istreambuf_iterator<char>()};
  vexa::testing::TerminalScreen terminal(rows, columns);
  std::size_t played = 0;
  for (const auto& [offset, new_columns] : resizes) {
    std::size_t cut = bytes.size();
    if (offset < bytes.size()) {
      const std::size_t line_feed = offset == 0 ? std::string::npos : bytes.rfind('\n', offset - 1);
      cut = std::max(line_feed == std::string::npos ? 0 : line_feed + 1, played);
    }
    if (!terminal.play(bytes.substr(played, cut - played))) return 3;
    played = cut;
    terminal.resize(new_columns);
  }
  if (!terminal.play(bytes.substr(played))) return 3;
  std::ofstream(argv[4], std::ios::binary) << terminal.contents();
  std::printf("erases %zu\ntallest_erase %zu\npast_top %zu\n", terminal.erases(),
              terminal.tallest_erase(), terminal.past_top());
  return 0;
}
