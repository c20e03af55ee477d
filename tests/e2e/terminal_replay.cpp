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
// Only the sequences the command line writes are known (CR, LF, CSI n A, CSI 2K, CSI J and
// colours); any other escape sequence exits 3, so a new one in the program makes the test look
// again instead of passing on a wrong picture.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class Terminal {
 public:
  Terminal(std::size_t rows, std::size_t columns)
      : columns_(columns), screen_(rows, blank_line()) {}

  // Returns false on a sequence it does not know, having said which.
  bool play(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const char c = bytes[at];
      if (c == '\x1b') {
        if (!escape(bytes, at)) return false;
        continue;
      }
      ++at;
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        line_feed();
      } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') {
        text(bytes, at - 1);
      }
      // Other control characters move nothing the checks look at.
    }
    end_run();
    return true;
  }

  std::size_t erases() const { return erases_; }
  std::size_t tallest_erase() const { return tallest_erase_; }
  std::size_t past_top() const { return past_top_; }

  std::string contents() const {
    std::vector<std::string> lines(scrolled_.begin(), scrolled_.end());
    for (const Line& line : screen_)
      lines.push_back(joined(line));
    while (!lines.empty() && lines.back().empty())
      lines.pop_back();
    std::string all;
    for (const std::string& line : lines)
      all += line + "\n";
    return all;
  }

 private:
  using Line = std::vector<std::string>;  // a cell a column, each one UTF-8 character

  Line blank_line() const { return Line(columns_, " "); }

  static std::string joined(const Line& line) {
    std::string text;
    for (const std::string& cell : line)
      text += cell;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  void line_feed() {
    end_run();
    if (row_ + 1 < screen_.size()) {
      ++row_;
      return;
    }
    scrolled_.push_back(joined(screen_.front()));
    screen_.pop_front();
    screen_.push_back(blank_line());
  }

  // One character from `at`, taking the bytes of its UTF-8 sequence; a column each, as the
  // command line's own texts are.
  void text(const std::string& bytes, std::size_t at) {
    end_run();
    std::size_t length = 1;
    while (at + length < bytes.size() &&
           (static_cast<unsigned char>(bytes[at + length]) & 0xC0) == 0x80)
      ++length;
    // A terminal wraps when a character comes after the last column is filled, not before.
    if (column_ == columns_) {
      column_ = 0;
      line_feed();
    }
    screen_[row_][column_++] = bytes.substr(at, length);
  }

  bool escape(const std::string& bytes, std::size_t& at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') return unknown(bytes, at);
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end == bytes.size()) return unknown(bytes, at);
    const std::string parameter = bytes.substr(at + 2, end - at - 2);
    const char final_byte = bytes[end];
    const std::size_t count = parameter.empty() ? 1 : std::strtoul(parameter.c_str(), nullptr, 10);
    if (final_byte == 'A') {
      up(count);
    } else if (final_byte == 'K' && parameter == "2") {
      screen_[row_] = blank_line();
    } else if (final_byte == 'J' && (parameter.empty() || parameter == "0")) {
      for (std::size_t column = column_; column < columns_; ++column)
        screen_[row_][column].assign(1, ' ');
      for (std::size_t row = row_ + 1; row < screen_.size(); ++row)
        screen_[row] = blank_line();
    } else if (final_byte == 'm') {
      // Colours change no cell's text.
    } else {
      return unknown(bytes, at);
    }
    at = end + 1;
    return true;
  }

  void up(std::size_t count) {
    run_ += count;
    for (std::size_t i = 0; i < count; ++i) {
      if (row_ == 0) {
        ++past_top_;
      } else {
        --row_;
      }
    }
  }

  // Text or a line feed ends a run of cursor-up moves.
  void end_run() {
    if (run_ == 0) return;
    ++erases_;
    if (run_ > tallest_erase_) tallest_erase_ = run_;
    run_ = 0;
  }

  static bool unknown(const std::string& bytes, std::size_t at) {
    std::string shown;
    for (std::size_t i = at + 1; i < bytes.size() && i < at + 8; ++i)
      shown += bytes[i];
    std::fprintf(stderr, "terminal_replay: unknown escape sequence ESC %s\n", shown.c_str());
    return false;
  }

  std::size_t columns_;
  std::deque<Line> screen_;
  std::vector<std::string> scrolled_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t run_ = 0;
  std::size_t erases_ = 0;
  std::size_t tallest_erase_ = 0;
  std::size_t past_top_ = 0;
};

}  // namespace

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
  Terminal terminal(rows, columns);
  if (!terminal.play(bytes)) return 3;
  std::ofstream(argv[4], std::ios::binary) << terminal.contents();
  std::printf("erases %zu\ntallest_erase %zu\npast_top %zu\n", terminal.erases(),
              terminal.tallest_erase(), terminal.past_top());
  return 0;
}
