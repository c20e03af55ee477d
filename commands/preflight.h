#pragma once
// What can be known about a full update before the device is touched: whether the main image can
// be served and the channel image is not empty, whether the local address is this host's,
// whether the boot server's ports can be bound on it, and whether the host's firewall would drop
// the boot. An update that would fail at the main board fails here instead, before the four
// channel boards are rewritten, so a device is never left with new channel firmware and old main
// firmware for a reason that was known from the start.
//
// The images are read here, once, and the run is served from these copies, so what was checked
// is what is sent. The boot server's sockets stay bound from the check to the run, so no port
// found free can be taken by another program while the channel boards are programmed.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/command_events.h"
#include "link/command_frame.h"
#include "netboot/boot_sockets.h"
#include "platform/firewall_rules.h"
#include "platform/image_snapshot.h"
#include "platform/ipv4_address.h"

namespace vexa::commands {

enum class Verdict { ok, warn, fail, not_checked };

std::string_view verdict_name(Verdict verdict);

struct Check {
  std::string name;  // "main image", "local address", "boot ports", "device network", ...
  Verdict verdict = Verdict::ok;
  std::string detail;  // what was found, in plain words
  std::string fix;     // what to do about it; empty when nothing is to be done
};

struct PreflightRequest {
  // Whether the run serves the main board. Without it only the channel image is checked: the
  // main image, the local address, the boot ports and the firewall concern the main board's boot
  // alone, and a run that leaves the main board as it is must not be refused for them.
  bool main_board = true;
  std::filesystem::path main_image;
  // None when the caller reads and checks the channel images itself (a fleet, per device).
  std::optional<std::filesystem::path> channel_image;
  Ipv4Address local;
  Ipv4Address device;
  netboot::BootPorts ports;  // the protocol's own; other values only for tests
  std::uint16_t link_port = link::device_port;
  // Reads the host's firewall and judges it on the boot's datagrams; a test puts its own rule
  // set here, so the host's firewall does not decide its outcome.
  std::function<FirewallReport(const BootTraffic&)> read_firewall = check_firewall;
};

struct Preflight {
  std::vector<Check> checks;
  // Bound when every check passed; hand them to the Program command.
  std::optional<netboot::BootSockets> boot_sockets;
  // The images as read for the run, when every check passed; hand them to the Program command.
  // The channel image's is null when it could not be read: each channel board then fails.
  std::shared_ptr<const ImageSnapshot> main_snapshot;
  std::shared_ptr<const ImageSnapshot> channel_snapshot;
  // Firewall rules the check could not judge that may drop the boot loader's BOOTP request (a
  // jump to another chain, a named set): a run whose boot then hears no request names them.
  std::vector<FirewallFinding> unjudged_bootp_rules;
  // When a check failed: the box the later failure would have shown (caption "Error"), its text
  // followed by the reason. An empty main image shows the box Browse shows for a main image too
  // short (caption "File Selection", no icon).
  std::string_view failure_caption = "Error";
  MessageIcon failure_icon = MessageIcon::error;
  std::string failure_text;
  bool passed() const { return failure_text.empty(); }
};

Preflight run_preflight(const PreflightRequest& request);

// Why an empty main or channel image is refused, in plain words naming the file.
std::string empty_main_image_reason(const std::filesystem::path& path);
std::string empty_channel_image_reason(const std::filesystem::path& path);

// Shows the failure box of a pre-flight that did not pass; nothing when it passed.
void show_preflight_failure(const Preflight& preflight, CommandEvents& events);

}  // namespace vexa::commands
