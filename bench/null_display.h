#pragma once
// A display that shows nothing: what the protocol code writes to while it is measured.

#include <string>

#include "display/display_operations.h"

namespace vexa::bench {

class NullDisplay final : public DisplayOperations {
 public:
  void set_progress(unsigned, unsigned) override {}
  void set_status_label(unsigned, std::string_view) override {}
  void set_status_pane(unsigned, std::string_view) override {}
  void set_control_enabled(int, bool) override {}
  void set_control_text(int, std::string_view) override {}
  std::string control_text(int) override { return {}; }
  void message_box(std::string_view, std::string_view, MessageIcon, MessageOwner) override {}
};

}  // namespace vexa::bench
