#pragma once
// Connect and Disconnect: while not connected it opens the link and asks the device whether it
// is there; while connected it closes the link. It tells the front end the outcome, which
// decides what the operator may do next.

#include "display/command_events.h"
#include "link/command_link.h"
#include "platform/ipv4_address.h"

namespace vexa::commands {

class DeviceConnection {
 public:
  explicit DeviceConnection(link::CommandLink& link) : link_(link) {}

  // One press of Connect: looks for the device at `device` while not connected (where the
  // link's later commands go), and disconnects whatever it says while connected.
  ConnectOutcome toggle(Ipv4Address device, CommandEvents& events);

  bool connected() const { return connected_; }

 private:
  bool try_connect(Ipv4Address device);
  static void show_connected(CommandEvents& events);
  static void show_no_device(CommandEvents& events);
  static void show_disconnected(CommandEvents& events);

  link::CommandLink& link_;
  bool connected_ = false;
};

}  // namespace vexa::commands
