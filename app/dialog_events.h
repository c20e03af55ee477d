#pragma once
// A command's events as the main dialog shows them: board phases and ends in the status labels,
// progress in the bars, the panes, the boxes, the controls that Connect's outcome switches, and
// the image fields. No Qt: it speaks to the dialog through its display operations, which carry
// every call to the user-interface thread.

#include "app/display_operations.h"
#include "display/command_events.h"

namespace vexa {

class DialogEvents final : public CommandEvents {
 public:
  explicit DialogEvents(DisplayOperations& display) : display_(display) {}

  void board_phase(unsigned board, BoardPhase phase) override;
  void board_progress(unsigned board, unsigned position) override;
  void board_end(const BoardEnd& end) override;
  void pane_text(Pane pane, std::string_view text) override;
  void box(const Box& box) override;
  void connection_changed(ConnectOutcome outcome) override;
  void image_changed(ImageKind kind, std::string_view shown) override;

 private:
  DisplayOperations& display_;
};

// An IP address field as the commands read it: a 16-byte buffer keeps at most 15 characters.
inline constexpr std::size_t ip_text_capacity = 15;
std::string read_ip_field(DisplayOperations& display, int control_id);

}  // namespace vexa
