#pragma once
// The dialog without a window: every display operation goes to an event sink, and the fields keep
// what the commands write into them.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/event_sink.h"
#include "display/control_ids.h"
#include "display/display_operations.h"
#include "platform/log_sink.h"

namespace vexa::cli {

class ConsoleDisplay final : public DisplayOperations {
 public:
  explicit ConsoleDisplay(std::unique_ptr<EventSink> sink) : sink_(std::move(sink)) {}

  void set_progress(unsigned board, unsigned position) override;
  void set_status_label(unsigned board, std::string_view text) override;
  void set_status_pane(unsigned pane, std::string_view text) override;
  void set_control_enabled(int control_id, bool enabled) override;
  void set_control_text(int control_id, std::string_view text) override;
  std::string control_text(int control_id) override;
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner) override;

  EventSink& sink() { return *sink_; }
  // For the link, the boot server and the reset broadcast: their lines, one diagnostic each.
  LogSink diagnostics();

 private:
  std::unique_ptr<EventSink> sink_;
  std::map<int, std::string> texts_;
  std::map<int, bool> enabled_;
  // Only changes are shown: a progress value that did not move is not repeated.
  std::array<std::optional<unsigned>, board_count> progress_{};
};

}  // namespace vexa::cli
