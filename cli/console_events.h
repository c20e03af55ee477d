#pragma once
// A command's events on the command line: every event that shows something goes to an event
// sink (JSON lines, plain lines or the live block), as the dialog would show it.

#include <array>
#include <memory>
#include <optional>

#include "cli/event_sink.h"
#include "display/command_events.h"
#include "platform/log_sink.h"

namespace vexa::cli {

class ConsoleEvents final : public CommandEvents {
 public:
  explicit ConsoleEvents(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}

  void board_phase(unsigned board, BoardPhase phase) override;
  void board_progress(unsigned board, unsigned position) override;
  void board_end(const BoardEnd& end) override;
  void pane_text(Pane pane, std::string_view text) override;
  void box(const Box& box) override;

  EventSink& sink() { return *sink_; }
  // For the link, the boot server and the reset broadcast: their lines, one diagnostic each.
  LogSink diagnostics();

 private:
  std::unique_ptr<EventSink> sink_;
  // Only changes are shown: a progress value that did not move is not repeated.
  std::array<std::optional<unsigned>, board_count> progress_{};
};

}  // namespace vexa::cli
