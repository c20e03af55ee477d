#include "app/connect_controls.h"

#include <array>

#include "app/control_ids.h"

namespace vexa {
namespace {

// The controls that only make sense with a device on the line (Browse, Program and the two
// image fields) come on with the link. The fields that name the device are locked while it is
// open, so later commands talk to the address that was connected to.
constexpr std::array<ControlSwitch, 8> after_connected{{
    {control::browse_main, true},
    {control::program_button, true},
    {control::main_fw_field, true},
    {control::channels_fw_field, true},
    {control::browse_channel, true},
    {control::device_ip_field, false},
    {control::local_ip_field, false},
    {control::mac_field, false},
}};

// No device: the device fields stay as they are, so the operator can correct them.
constexpr std::array<ControlSwitch, 5> after_no_device{{
    {control::browse_main, false},
    {control::program_button, false},
    {control::main_fw_field, false},
    {control::channels_fw_field, false},
    {control::browse_channel, false},
}};

constexpr std::array<ControlSwitch, 8> after_disconnected{{
    {control::browse_main, false},
    {control::program_button, false},
    {control::main_fw_field, false},
    {control::channels_fw_field, false},
    {control::browse_channel, false},
    {control::device_ip_field, true},
    {control::local_ip_field, true},
    {control::mac_field, true},
}};

}  // namespace

ConnectControls controls_after(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::connected:
      return {"Disconnect Device", after_connected};
    case ConnectOutcome::no_device:
      return {"Connect Ethernet", after_no_device};
    case ConnectOutcome::disconnected:
      break;
  }
  return {"Connect Device", after_disconnected};
}

}  // namespace vexa
