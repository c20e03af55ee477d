#pragma once
// The doctor's "device" check: does the device answer on its command link, and when it does not,
// is a boot loader asking for its image instead? A main board whose update was cut short sits
// in its network boot loader, no longer answers the link, and broadcasts a BOOTP request every
// few seconds: that board is recovered, not looked for.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "commands/boot_loader_listen.h"
#include "commands/preflight.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct DeviceFindings {
  Ipv4Address device;
  std::uint16_t link_port = 10;
  bool answers = false;
  std::optional<MacAddress> mac;  // the MAC the operator gave, if any
  // What was heard on the BOOTP port while the doctor listened; none when it did not listen.
  std::optional<ListenReport> heard;
  std::uint16_t bootp_port = netboot::bootp::server_port;
  std::chrono::milliseconds wait{0};  // how long it listened
  // What the fix's `recover` command names besides the board: the image it would serve (the
  // working folder's; empty when there is none) and this host's address.
  std::filesystem::path main_image;
  Ipv4Address local;
};

Check device_check(const DeviceFindings& found);

}  // namespace vexa::commands
