#pragma once
// A dialog laid out as data: every control with its id, kind, text, place, size and state, in
// template order, which is also the tab order. The dialog classes build their widgets from it.

#include <span>
#include <string_view>

namespace vexa {

enum class ControlKind {
  push_button,
  default_push_button,
  edit,        // single-line edit, border, automatic horizontal scroll
  ip_address,  // four octet fields, see IpAddressEdit
  group_box,
  label_left,   // static text, left-aligned
  label_right,  // static text, right-aligned
  progress_bar,
  icon,
};

// Controls that commands never address carry no id of their own.
inline constexpr int no_control_id = -1;

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;
  int x, y, width, height;  // dialog units
  bool enabled;
  bool tab_stop;
};

struct DialogTemplate {
  std::string_view caption;
  int width, height;  // client area, dialog units
  std::span<const ControlTemplate> controls;
};

// The main dialog ("VEXA Firmware Update Utility v2.0") and the About box.
const DialogTemplate& mainDialogTemplate();
const DialogTemplate& aboutDialogTemplate();

}  // namespace vexa
