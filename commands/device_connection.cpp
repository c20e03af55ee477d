#include "commands/device_connection.h"

#include <array>
#include <span>

#include "display/control_ids.h"
#include "display/dialog_texts.h"

namespace vexa::commands {
namespace {

constexpr std::string_view caption = "Device Status";

// Controls that only make sense with a device on the line, in the order they are switched.
constexpr std::array connected_only{control::browse_main, control::program_button,
                                    control::main_fw_field, control::channels_fw_field,
                                    control::browse_channel};
// The fields that name the device; locked while connected so later commands talk to the
// address that was connected to.
constexpr std::array address_fields{control::device_ip_field, control::local_ip_field,
                                    control::mac_field};

void enable_all(DisplayOperations& display, std::span<const int> ids, bool enabled) {
  for (const int id : ids)
    display.set_control_enabled(id, enabled);
}

}  // namespace

ConnectOutcome DeviceConnection::on_connect_button(std::string_view device_ip,
                                                   DisplayOperations& display) {
  link_.clear_reply_status();
  if (connected_) {
    link_.close();
    connected_ = false;
    show_disconnected(display);
    return ConnectOutcome::disconnected;
  }
  if (try_connect(device_ip)) {
    connected_ = true;
    show_connected(display);
    return ConnectOutcome::connected;
  }
  show_no_device(display);
  return ConnectOutcome::no_device;
}

bool DeviceConnection::try_connect(std::string_view device_ip) {
  if (link_.open() != link::LinkOpenResult::ok) return false;
  link::put_connect_request(link_.command());
  // A request that did not leave shows up as a missing reply.
  static_cast<void>(link_.send(device_ip));
  if (link_.receive(device_ip) != link::LinkReceiveResult::ok ||
      !link_.reply_acknowledges_command()) {
    link_.close();
    return false;
  }
  return true;
}

void DeviceConnection::show_connected(DisplayOperations& display) {
  display.message_box("Device Found", caption, MessageIcon::information);
  display.set_control_text(control::connect_button, "Disconnect Device");
  enable_all(display, connected_only, true);
  enable_all(display, address_fields, false);
  display.set_status_pane(0, texts::pane_idle);
  display.set_status_pane(1, texts::pane_time_zero);
}

void DeviceConnection::show_no_device(DisplayOperations& display) {
  display.message_box("ERR_PGM00 : No Device Found", caption, MessageIcon::error);
  display.set_control_text(control::connect_button, "Connect Ethernet");
  enable_all(display, connected_only, false);
}

void DeviceConnection::show_disconnected(DisplayOperations& display) {
  display.message_box("Device Disconnected", caption, MessageIcon::information);
  display.set_control_text(control::connect_button, "Connect Device");
  enable_all(display, connected_only, false);
  enable_all(display, address_fields, true);
  for (unsigned board = 0; board < board_count; ++board) {
    display.set_progress(board, 0);
    display.set_status_label(board, "");
  }
  display.set_status_pane(0, texts::pane_not_connected);
  display.set_status_pane(1, texts::pane_time_unknown);
}

}  // namespace vexa::commands
