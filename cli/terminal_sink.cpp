#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "cli/event_sink.h"
#include "display/control_ids.h"
#include "display/dialog_texts.h"

namespace vexa::cli {
namespace {

constexpr int bar_width = 40;

// Live progress bars for the five boards, with their status labels and the two panes below,
// redrawn in place. Messages scroll above the block.
class TerminalSink final : public EventSink {
 public:
  explicit TerminalSink(std::FILE* out) : out_(out) {
    panes_ = {std::string(texts::pane_idle), std::string(texts::pane_time_zero)};
  }

  void progress(unsigned board, unsigned value) override {
    rows_.at(board).value = value;
    redraw();
  }
  void label(unsigned board, std::string_view text) override {
    rows_.at(board).label = text;
    redraw();
  }
  void pane(unsigned pane, std::string_view text) override {
    panes_.at(pane) = text;
    redraw();
  }
  void message(std::string_view caption, std::string_view text, MessageIcon) override {
    erase();
    std::string line = std::string(caption) + ": " + std::string(text);
    while (!line.empty() && line.back() == '\n')
      line.pop_back();
    std::fprintf(out_, "%s\n", line.c_str());
    redraw();
  }
  void result(std::string_view, std::string_view summary) override {
    std::fprintf(out_, "%.*s\n", static_cast<int>(summary.size()), summary.data());
    std::fflush(out_);
  }

 private:
  struct Row {
    unsigned value = 0;
    std::string label;
  };

  void erase() {
    if (drawn_lines_ == 0) return;
    std::fprintf(out_, "\033[%dA\033[J", drawn_lines_);
    drawn_lines_ = 0;
  }

  void redraw() {
    erase();
    for (std::size_t board = 0; board < rows_.size(); ++board) {
      const Row& row = rows_[board];
      const int filled = static_cast<int>(std::min(row.value, 100u)) * bar_width / 100;
      std::fprintf(out_, "%10.*s [%s%s] %3u%%  %s\n",
                   static_cast<int>(board_rows[board].caption.size()),
                   board_rows[board].caption.data(),
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(bar_width - filled), '.').c_str(),
                   std::min(row.value, 100u), row.label.c_str());
    }
    std::fprintf(out_, "%s | %s\n", panes_[0].c_str(), panes_[1].c_str());
    drawn_lines_ = static_cast<int>(rows_.size()) + 1;
    std::fflush(out_);
  }

  std::FILE* out_;
  std::array<Row, board_count> rows_{};
  std::array<std::string, 2> panes_;
  int drawn_lines_ = 0;
};

}  // namespace

std::unique_ptr<EventSink> make_terminal_sink(std::FILE* out) {
  return std::make_unique<TerminalSink>(out);
}

}  // namespace vexa::cli
