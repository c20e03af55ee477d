#pragma once
// What the main dialog's controls become after each outcome of Connect: the button's caption,
// and which controls are switched on or off, in the order they are switched. A pure table, so
// the dialog only applies it and a test can read it.

#include <span>
#include <string_view>

#include "display/command_events.h"

namespace vexa {

struct ControlSwitch {
  int control_id = 0;
  bool enabled = false;
};

struct ConnectControls {
  std::string_view connect_caption;
  std::span<const ControlSwitch> switches;
};

ConnectControls controls_after(ConnectOutcome outcome);

}  // namespace vexa
