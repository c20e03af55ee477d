/*
 * Forwards display calls to one event sink and keeps control texts and enabled flags by control
 * id. Repeated progress values are dropped, and diagnostic text is split into lines on the way.
 */
#include "cli/console_display.h"

namespace vexa::cli {

void ConsoleDisplay::set_progress(unsigned board, unsigned position) {
  // Empty until a board's first report, so even a 0 is passed on then; at() throws for an index
  // past the array.
  std::optional<unsigned>& last = progress_.at(board);
  if (last == position) return;
  last = position;
  sink_->progress(board, position);
}

void ConsoleDisplay::set_status_label(unsigned board, std::string_view text) {
  sink_->label(board, text);
}

void ConsoleDisplay::set_status_pane(unsigned pane, std::string_view text) {
  sink_->pane(pane, text);
}

void ConsoleDisplay::set_control_enabled(int control_id, bool enabled) {
  enabled_[control_id] = enabled;
}

void ConsoleDisplay::set_control_text(int control_id, std::string_view text) {
  texts_[control_id] = text;
}

std::string ConsoleDisplay::control_text(int control_id) {
  const auto found = texts_.find(control_id);
  return found == texts_.end() ? std::string() : found->second;
}

void ConsoleDisplay::message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageOwner) {
  sink_->message(caption, text, icon);
}

LogSink ConsoleDisplay::diagnostics() {
  // The callback keeps `this`, so the display must outlive it. A trailing line feed adds no empty
  // line after it.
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
