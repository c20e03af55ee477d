#pragma once
// The one way every command shows what it is doing. The dialog implements it with widgets, the
// command-line program with terminal output or JSON lines, and the tests with a recorder. Nothing
// here knows about Qt or a terminal.

#include <string>
#include <string_view>

namespace vexa {

enum class MessageIcon { none, information, warning, error };

constexpr std::string_view icon_name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information:
      return "information";
    case MessageIcon::warning:
      return "warning";
    case MessageIcon::error:
      return "error";
    case MessageIcon::none:
      break;
  }
  return "none";
}

// A box owned by the main dialog keeps the dialog from taking input while it is up; a box owned
// by no window does not.
enum class MessageOwner { main_dialog, none };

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

  // Modal: returns when the operator has dismissed the box.
  virtual void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                           MessageOwner owner = MessageOwner::main_dialog) = 0;
};

// An IP address field read into a 16-byte buffer: at most 15 characters survive.
inline constexpr std::size_t ip_text_capacity = 15;
inline std::string read_ip_field(DisplayOperations& display, int control_id) {
  std::string text = display.control_text(control_id);
  if (text.size() > ip_text_capacity) text.resize(ip_text_capacity);
  return text;
}

}  // namespace vexa
