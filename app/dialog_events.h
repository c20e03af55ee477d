#pragma once
// A command's events as the main dialog shows them: board phases and ends in the status labels,
// progress in the bars, the panes, the boxes, the controls that Connect's outcome switches, and
// the image fields. No Qt: it speaks to the dialog through its display operations, which carry
// every call to the user-interface thread.

#include <optional>
#include <string>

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
  // From now on an error box is held back until show_held_box(), so the reasons found once the
  // command has ended can go with it as its details. A later box shows the held one first, so
  // boxes keep their order.
  void hold_error_boxes() { holding_ = true; }
  // Shows the held box, if any, with these details (one reason a line).
  void show_held_box(std::string_view details);
  void connection_changed(ConnectOutcome outcome) override;
  void image_changed(ImageKind kind, std::string_view shown) override;

 private:
  struct HeldBox {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::error;
    MessageOwner owner = MessageOwner::main_dialog;
  };
  DisplayOperations& display_;
  bool holding_ = false;
  std::optional<HeldBox> held_;
};

// An IP address field as the commands read it: a 16-byte buffer keeps at most 15 characters.
inline constexpr std::size_t ip_text_capacity = 15;
std::string read_ip_field(DisplayOperations& display, int control_id);

}  // namespace vexa
