#pragma once
// The main dialog's display operations: a board's bar and status label, the two status panes,
// its controls by their numeric ids, and message boxes. The dialog implements them with
// widgets; DialogEvents turns a command's events into them.

#include <string>
#include <string_view>

#include "display/command_events.h"

namespace vexa {

class DisplayOperations {
 public:
  virtual ~DisplayOperations() = default;

  // Board 0..3 are channel boards 1..4, board 4 is the main board. The bar's range is 0..100;
  // a position above 100 shows a full bar.
  virtual void set_progress(unsigned board, unsigned position) = 0;
  virtual void set_status_label(unsigned board, std::string_view text) = 0;
  // Pane 0 is the running message, pane 1 the elapsed-time text.
  virtual void set_status_pane(unsigned pane, std::string_view text) = 0;

  // Control access by the dialog's numeric control ids (see control_ids.h). Texts are UTF-8.
  virtual void set_control_enabled(int control_id, bool enabled) = 0;
  virtual void set_control_text(int control_id, std::string_view text) = 0;
  virtual std::string control_text(int control_id) = 0;

  // Modal: returns when the operator has dismissed the box. `details`, when not empty, are shown
  // on request below the text (the reasons behind a failure).
  virtual void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                           MessageOwner owner, std::string_view details) = 0;
};

}  // namespace vexa
