/*
 * Translates a command's events into calls on one event sink: phases become status text, and
 * repeated progress is dropped per board before it gets there.
 */
#include "cli/console_events.h"

namespace vexa::cli {

void ConsoleEvents::board_phase(unsigned board, BoardPhase phase) {
  sink_->label(board, status_text(phase));
}

void ConsoleEvents::board_progress(unsigned board, unsigned position) {
  std::optional<unsigned>& last = progress_.at(board);
  if (last == position) return;
  last = position;
  sink_->progress(board, position);
}

void ConsoleEvents::board_end(const BoardEnd& end) {
  // An end without a status text sends no label, so the last one sent stays the latest.
  if (!end.status.empty()) sink_->label(end.board, end.status);
}

void ConsoleEvents::pane_text(Pane pane, std::string_view text) {
  sink_->pane(static_cast<unsigned>(pane), text);
}

void ConsoleEvents::box(const Box& box) {
  sink_->message(box.caption, box.text, box.icon);
}

LogSink ConsoleEvents::diagnostics() {
  // Captures `this`, so the callback must not outlive this object; text without a line feed goes
  // out whole.
  return [this](std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      sink_->diagnostic(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  };
}

}  // namespace vexa::cli
