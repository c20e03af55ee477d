#include <unistd.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/event_sink.h"
#include "cli/terminal_width.h"
#include "cli/text_layout.h"
#include "display/dialog_texts.h"

namespace vexa::cli {
namespace {

// The five boards and the two panes, redrawn in place; everything else scrolls above the block.
// No line of the block is allowed to reach the last column, where a terminal may wrap it and
// the cursor-up count that erases the block would fall short.
class TerminalSink final : public EventSink {
 public:
  TerminalSink(std::FILE* out, std::FILE* err, int fd) : out_(out), err_(err), fd_(fd) {
    panes_ = {std::string(texts::pane_idle), std::string(texts::pane_time_zero)};
  }

  void progress(unsigned board, unsigned value) override {
    rows_.at(board).value = value;
    redraw();
  }
  void label(unsigned board, std::string_view text) override {
    rows_.at(board).label = printable(text);
    redraw();
  }
  void pane(unsigned pane, std::string_view text) override {
    panes_.at(pane) = printable(text);
    redraw();
  }
  void message(std::string_view caption, std::string_view text, MessageIcon) override {
    std::string body(text);
    while (!body.empty() && body.back() == '\n')
      body.pop_back();
    above(out_, std::string(caption) + ": " + body);
  }
  void check(const CheckLine& check) override { above(out_, commands::check_text(check)); }
  void reason(std::string_view text) override { above(out_, reason_line(text)); }
  void diagnostic(std::string_view line) override { above(err_, std::string(line)); }
  void usage_error(std::string_view text) override {
    above(err_, std::string(program_prefix) + std::string(text));
  }
  // The block stays as the run left it; the summary goes below it.
  void result(const nlohmann::ordered_json&, std::string_view summary) override {
    drawn_lines_ = 0;
    active_ = false;
    if (!summary.empty()) above(out_, std::string(summary));
  }

 private:
  struct Row {
    unsigned value = 0;
    std::string label;
  };

  std::size_t usable_columns() const { return terminal_width(fd_) - 1; }

  // Prints `text`, wrapped to the terminal, above the block (on `stream`, which may be the same
  // terminal), and draws the block again below it.
  void above(std::FILE* stream, const std::string& text) {
    erase();
    for (const std::string& line : wrap(printable(text), usable_columns()))
      std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    if (active_) redraw();
  }

  void erase() {
    if (drawn_lines_ == 0) return;
    std::fprintf(out_, "\033[%zuA\033[J", drawn_lines_);
    drawn_lines_ = 0;
    std::fflush(out_);
  }

  void redraw() {
    active_ = true;
    erase();
    const std::size_t columns = usable_columns();
    std::vector<std::string> lines;
    for (std::size_t board = 0; board < rows_.size(); ++board) {
      lines.push_back(
          board_row(texts::board_captions[board], rows_[board].value, rows_[board].label, columns));
    }
    for (std::string& line : pane_lines(panes_[0], panes_[1], columns))
      lines.push_back(std::move(line));
    for (const std::string& line : lines)
      std::fprintf(out_, "%s\n", line.c_str());
    drawn_lines_ = lines.size();
    std::fflush(out_);
  }

  std::FILE* out_;
  std::FILE* err_;
  int fd_;
  std::array<Row, board_count> rows_{};
  std::array<std::string, 2> panes_;
  std::size_t drawn_lines_ = 0;
  bool active_ = false;  // the block is drawn once a board or a pane has something to show
};

}  // namespace

std::unique_ptr<EventSink> make_terminal_sink(std::FILE* out, std::FILE* err, int terminal_fd) {
  return std::make_unique<TerminalSink>(out, err, terminal_fd);
}

}  // namespace vexa::cli
