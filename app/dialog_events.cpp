/*
 * Turns a command's events into calls on the dialog's display operations. Most pass straight
 * through, while an error box may wait in held_ until show_held_box() is called or another box
 * arrives.
 */
#include "app/dialog_events.h"

#include "app/connect_controls.h"
#include "app/control_ids.h"

namespace vexa {

void DialogEvents::board_phase(unsigned board, BoardPhase phase) {
  display_.set_status_label(board, status_text(phase));
}

void DialogEvents::board_progress(unsigned board, unsigned position) {
  display_.set_progress(board, position);
}

void DialogEvents::board_end(const BoardEnd& end) {
  if (!end.status.empty()) display_.set_status_label(end.board, end.status);
}

void DialogEvents::pane_text(Pane pane, std::string_view text) {
  display_.set_status_pane(static_cast<unsigned>(pane), text);
}

void DialogEvents::box(const Box& box) {
  // Sends out a waiting box without details, which also leaves held_ free for this one.
  show_held_box({});
  if (holding_ && box.icon == MessageIcon::error) {
    // The texts are copied because the box is shown after this call has returned.
    held_ = HeldBox{std::string(box.caption), std::string(box.text), box.icon, box.owner};
    return;
  }
  display_.message_box(box.text, box.caption, box.icon, box.owner, {});
}

void DialogEvents::show_held_box(std::string_view details) {
  if (!held_) return;
  const HeldBox box = std::move(*held_);
  // Emptied before the modal box opens, so the same box cannot be shown twice.
  held_.reset();
  display_.message_box(box.text, box.caption, box.icon, box.owner, details);
}

void DialogEvents::connection_changed(ConnectOutcome outcome) {
  const ConnectControls controls = controls_after(outcome);
  display_.set_control_text(control::connect_button, controls.connect_caption);
  for (const ControlSwitch& change : controls.switches)
    display_.set_control_enabled(change.control_id, change.enabled);
}

void DialogEvents::image_changed(ImageKind kind, std::string_view shown) {
  display_.set_control_text(
      kind == ImageKind::main ? control::main_fw_field : control::channels_fw_field, shown);
}

std::string read_ip_field(DisplayOperations& display, int control_id) {
  std::string text = display.control_text(control_id);
  if (text.size() > ip_text_capacity) text.resize(ip_text_capacity);
  return text;
}

}  // namespace vexa
