#pragma once
// What to do next when the device did not answer the connect request. The box says only "No
// Device Found"; the reasons after it say what was heard instead, each with a command that can
// be copied and run as it stands.
//
// A main board whose update was cut short sits in its network boot loader: its application, which
// answers the command link, does not run, but the boot loader asks by BOOTP every few seconds.
// When one was heard asking, the reason names it and the `recover` command that serves it:
//   "a boot loader with MAC 12-34-56-78-9A-BC is asking for its image from 192.168.1.200: a main
//    board left without a complete image; run `vexa-update-cli recover --mac 12-34-56-78-9A-BC
//    --main /srv/fw/VEXAmain.bin --device-ip 192.168.1.200 --local-ip 192.168.1.1`"
// When none was, the doctor's command, with the run's addresses, finds out why:
//   "nothing answered at 192.168.1.250; run `vexa-update-cli doctor --device-ip 192.168.1.250
//    --local-ip 192.168.1.1` to check the network"                                  (one line each)

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "netboot/boot_loader_census.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct SilentDevice {
  Ipv4Address device;  // the address the connect request went to
  Ipv4Address local;   // this host's address on the device's network
  // The board the run was for: a boot loader asking under another MAC may be a typo; none after
  // Connect, which is given no MAC.
  std::optional<MacAddress> mac;
  // The image `recover` serves: the run's main image, or the working folder's after Connect;
  // empty when there is none.
  std::filesystem::path main_image;
  // Heard asking for an image while the run listened, in the order first heard.
  std::vector<netboot::AskingBootLoader> boot_loaders;
};

// The doctor's command line for this device; addresses and a MAC need no quoting for any shell.
std::string doctor_command(const SilentDevice& silent);

// The reasons told after "No Device Found", in the order a reader acts on them.
std::vector<std::string> no_device_reasons(const SilentDevice& silent);

}  // namespace vexa::commands
