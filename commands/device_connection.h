#pragma once
// The Connect button: while not connected it opens the link and asks the device whether it is
// there; while connected it closes the link. Either way it switches the dialog's controls.

#include <string_view>

#include "display/display_operations.h"
#include "link/command_link.h"

namespace vexa::commands {

enum class ConnectOutcome { connected, no_device, disconnected };

class DeviceConnection {
 public:
  explicit DeviceConnection(link::CommandLink& link) : link_(link) {}

  // The handler of a click on the Connect button (control 1000). `device_ip` is the text of the
  // Device IP Address field: where a connect attempt looks for the device. A click while
  // connected disconnects whatever it says.
  ConnectOutcome on_connect_button(std::string_view device_ip, DisplayOperations& display);

  bool connected() const { return connected_; }

 private:
  bool try_connect(std::string_view device_ip);
  void show_connected(DisplayOperations& display);
  void show_no_device(DisplayOperations& display);
  void show_disconnected(DisplayOperations& display);

  link::CommandLink& link_;
  bool connected_ = false;
};

}  // namespace vexa::commands
