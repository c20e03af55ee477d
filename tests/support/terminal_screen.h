#pragma once
// A terminal of its own for tests that check what a person would have seen: it plays what a
// program wrote, scroll-back included, and can be resized between writes as a window is. On a
// resize it reflows its text as most terminals do (VTE, Konsole, xterm.js, Windows Terminal): a
// line that wrapped on its own is joined again and wrapped at the new width, while a line ended
// by a line feed stays a line of its own; the cursor keeps its place in the text.
//
// Only the sequences the command line writes are known (CR, LF, CSI n A, CSI 2K, CSI J and
// colours); play() refuses any other escape sequence, so a new one in the program makes a test
// look again instead of passing on a wrong picture. A line feed is taken as a terminal in its
// usual mode takes it from a program (as CR LF).

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace vexa::testing {

class TerminalScreen {
 public:
  TerminalScreen(std::size_t rows, std::size_t columns)
      : columns_(columns), screen_(rows, blank_line()), wrapped_(rows, false) {}

  // Returns false on a sequence it does not know, having said which on standard error.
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
        wrapped_[row_] = false;  // the line ends here, whatever it held before
        line_feed();
        column_ = 0;
      } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') {
        text(bytes, at - 1);
      }
      // Other control characters move nothing the checks look at.
    }
    end_run();
    return true;
  }

  // The window made `columns` wide, its rows as they were: the text reflowed, the rows that no
  // longer fit scrolled off the top.
  void resize(std::size_t columns) {
    std::vector<Logical> lines = logical_lines();
    columns_ = columns;
    std::deque<Line> screen;
    std::deque<bool> wrapped;
    std::size_t cursor_row = 0;
    for (const Logical& line : lines) {
      const std::size_t length = std::max(line.cells.size(), line.cursor ? line.offset : 0);
      const std::size_t rows = std::max<std::size_t>((length + columns - 1) / columns, 1);
      for (std::size_t row = 0; row < rows; ++row) {
        Line cells = blank_line();
        for (std::size_t column = 0; column < columns; ++column) {
          const std::size_t at = row * columns + column;
          if (at < line.cells.size()) cells[column] = line.cells[at];
        }
        screen.push_back(std::move(cells));
        wrapped.push_back(row + 1 < rows);
      }
      if (line.cursor) {
        // At the end of a full row the cursor waits there for the next character.
        const std::size_t row = std::min(line.offset / columns, rows - 1);
        cursor_row = screen.size() - rows + row;
        column_ = line.offset - row * columns;
      }
    }
    while (screen.size() > screen_.size()) {
      scrolled_.push_back(joined(screen.front()));
      screen.pop_front();
      wrapped.pop_front();
      --cursor_row;
    }
    while (screen.size() < screen_.size()) {
      screen.push_back(blank_line());
      wrapped.push_back(false);
    }
    screen_ = std::move(screen);
    wrapped_ = std::move(wrapped);
    row_ = cursor_row;
  }

  std::size_t erases() const { return erases_; }
  std::size_t tallest_erase() const { return tallest_erase_; }
  std::size_t past_top() const { return past_top_; }

  // The lines scrolled off the top followed by the screen, trailing blanks dropped.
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

  // A line of text as the terminal keeps it: its rows joined where they wrapped on their own.
  struct Logical {
    Line cells;
    bool cursor = false;     // the cursor is on it,
    std::size_t offset = 0;  // this many cells from its start
  };

  Line blank_line() const { return Line(columns_, " "); }

  static std::string joined(const Line& line) {
    std::string text;
    for (const std::string& cell : line)
      text += cell;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The screen's text as lines; the blank rows below the cursor are none.
  std::vector<Logical> logical_lines() const {
    std::vector<Logical> lines;
    bool continues = false;
    for (std::size_t row = 0; row < screen_.size(); ++row) {
      if (!continues) lines.emplace_back();
      Logical& line = lines.back();
      if (row == row_) {
        line.cursor = true;
        line.offset = line.cells.size() + column_;
      }
      line.cells.insert(line.cells.end(), screen_[row].begin(), screen_[row].end());
      continues = wrapped_[row];
      if (!continues) {
        while (!line.cells.empty() && line.cells.back() == " ")
          line.cells.pop_back();
      }
    }
    while (lines.size() > 1 && !lines.back().cursor && lines.back().cells.empty())
      lines.pop_back();
    return lines;
  }

  void line_feed() {
    end_run();
    if (row_ + 1 < screen_.size()) {
      ++row_;
      return;
    }
    scrolled_.push_back(joined(screen_.front()));
    screen_.pop_front();
    wrapped_.pop_front();
    screen_.push_back(blank_line());
    wrapped_.push_back(false);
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
      wrapped_[row_] = true;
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
      wrapped_[row_] = false;
    } else if (final_byte == 'J' && (parameter.empty() || parameter == "0")) {
      for (std::size_t column = column_; column < columns_; ++column)
        screen_[row_][column].assign(1, ' ');
      wrapped_[row_] = false;
      for (std::size_t row = row_ + 1; row < screen_.size(); ++row) {
        screen_[row] = blank_line();
        wrapped_[row] = false;
      }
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
  std::deque<bool> wrapped_;  // each row's text went on into the next one by itself
  std::vector<std::string> scrolled_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t run_ = 0;
  std::size_t erases_ = 0;
  std::size_t tallest_erase_ = 0;
  std::size_t past_top_ = 0;
};

}  // namespace vexa::testing
