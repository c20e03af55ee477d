#pragma once
// What to do next when the device did not answer the connect request. The box says only "No
// Device Found"; the reason after it gives the command that finds out why, with this run's
// addresses filled in, so it can be copied and run as it stands:
//   "nothing answered at 192.168.1.250; run `vexa-update-cli doctor --device-ip 192.168.1.250
//    --local-ip 192.168.1.1` to check the network"                                  (one line)

#include <optional>
#include <string>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct SilentDevice {
  Ipv4Address device;  // the address the connect request went to
  Ipv4Address local;   // this host's address on the device's network
  // The board the run was for, which the doctor then looks for among the boot loaders asking;
  // none after Connect, which is given no MAC.
  std::optional<MacAddress> mac;
};

// The doctor's command line for this device; addresses and a MAC need no quoting for any shell.
std::string doctor_command(const SilentDevice& silent);

// The reasons told after "No Device Found", in the order a reader acts on them.
std::vector<std::string> no_device_reasons(const SilentDevice& silent);

}  // namespace vexa::commands
