#pragma once
// The display operations on the Windows dialog's controls. A command calls them from its worker
// thread; each is carried to the user-interface thread through the call queue, in order, and the
// two that answer (a control's text, a message box) wait there for it. Called on the
// user-interface thread, they act at once.

#include <windows.h>

#include <atomic>
#include <string>

#include "app/display_changes.h"
#include "app/display_operations.h"
#include "app/ui_call_queue.h"

namespace vexa::win {

class WinDisplay final : public DisplayOperations {
 public:
  // `dialog` holds the controls by id, `status_bar` the two panes.
  WinDisplay(HWND dialog, HWND status_bar, UiCallQueue& queue);

  void set_progress(unsigned board, unsigned position) override;
  void set_status_label(unsigned board, std::string_view text) override;
  void set_status_pane(unsigned pane, std::string_view text) override;
  void set_control_enabled(int control_id, bool enabled) override;
  void set_control_text(int control_id, std::string_view text) override;
  std::string control_text(int control_id) override;
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner, std::string_view details) override;

  // From now on boxes are not shown: the program is closing.
  void suppress_message_boxes() { boxes_suppressed_ = true; }

 private:
  HWND dialog_;
  HWND status_bar_;
  UiCallQueue& queue_;
  std::atomic<bool> boxes_suppressed_{false};
  DisplayChanges sent_;
};

// The text of a box, with what was seen behind a failure below it: a Windows message box has no
// place of its own for details.
std::string box_text(std::string_view text, std::string_view details);

}  // namespace vexa::win
