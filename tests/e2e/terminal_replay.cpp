// Plays what a program wrote to a terminal on a terminal of its own, so a test can see what a
// person would have seen, scroll-back included:
//
//   terminal_replay ROWS COLUMNS CAPTURE TEXT_OUT
//
// TEXT_OUT gets the lines scrolled off the top followed by the screen at the end, trailing
// blanks dropped. Standard output gets what the cursor-up moves did, one "name value" a line:
//   erases         runs of cursor-up moves (each takes a live block off the screen)
//   tallest_erase  the most lines one run moved up: the tallest block taken off
//   past_top       moves that found the cursor on the top row already: what they were meant to
//                  reach had scrolled away, and stays behind as a stale copy
// Only the sequences the command line writes are known (see tests/support/terminal_screen.h);
// any other escape sequence exits 3, so a new one in the program makes the test look again
// instead of passing on a wrong picture.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/terminal_screen.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: terminal_replay ROWS COLUMNS CAPTURE TEXT_OUT\n");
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
  if (!terminal.play(bytes)) return 3;
  std::ofstream(argv[4], std::ios::binary) << terminal.contents();
  std::printf("erases %zu\ntallest_erase %zu\npast_top %zu\n", terminal.erases(),
              terminal.tallest_erase(), terminal.past_top());
  return 0;
}
