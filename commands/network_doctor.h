#pragma once
// The pre-flight as a report, plus what most often breaks a network boot: an interface that is
// down or has no carrier, a firewall that drops the boot's ports, strict reverse-path filtering,
// another program on the boot server's ports, a device that does not answer. One check per line,
// each with its verdict and, when something is wrong, the fix.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/boot_loader_listen.h"
#include "commands/preflight.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct DoctorRequest {
  Ipv4Address local;
  Ipv4Address device;
  std::optional<MacAddress> mac;  // checked when given
  netboot::BootPorts ports;       // the protocol's own; other values only for tests
  std::uint16_t link_port = 10;   // the device's command link
  // Asks the device whether it is there (the connect request); empty to leave it out.
  std::function<bool()> device_answers;
  // When the device does not answer: listens on the BOOTP port for `wait` and returns the boot
  // loaders heard asking for their image (a board whose update was cut short sits in its boot
  // loader and no longer answers the link). Empty to leave it out.
  std::function<ListenReport(std::chrono::milliseconds wait)> listen_for_boot_loaders;
  // A boot loader asks every few seconds; tests shorten it.
  std::chrono::milliseconds boot_loader_wait = boot_loader_listen_wait;
  // The image `recover` would serve from here, named in the fix for a board in its boot loader
  // (the working folder's VEXAmain*.bin; empty when there is none).
  std::filesystem::path main_image;
};

std::vector<Check> run_doctor(const DoctorRequest& request);

bool any_failed(const std::vector<Check>& checks);

}  // namespace vexa::commands
