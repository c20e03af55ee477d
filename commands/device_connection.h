#pragma once
// The Connect button: while not connected it opens the link and asks the device whether it is
// there; while connected it closes the link. Either way it switches the dialog's controls.

#include "display/display_operations.h"
#include "link/command_link.h"

namespace vexa::commands {

enum class ConnectOutcome { connected, no_device, disconnected };

class DeviceConnection {
 public:
  explicit DeviceConnection(link::CommandLink& link) : link_(link) {}

  // The handler of a click on the Connect button (control 1000).
  ConnectOutcome on_connect_button(DisplayOperations& display);

  bool connected() const { return connected_; }

 private:
  bool try_connect(DisplayOperations& display);
  void show_connected(DisplayOperations& display);
  void show_no_device(DisplayOperations& display);
  void show_disconnected(DisplayOperations& display);

  link::CommandLink& link_;
  bool connected_ = false;
};

}  // namespace vexa::commands
