#pragma once
// Recover: serves the main image to a main board whose update was cut short. Such a board has no
// complete image, so its application (which answers the command link) does not run; its boot
// loader stays in charge and asks for an image by BOOTP every few seconds. Connect finds no
// device there, and Program cannot save it, so this command needs no command link and touches
// no channel board: after the pre-flight it sends one boot trigger (harmless for a board already
// in its boot loader, and it restarts one whose application still runs), waits for a BOOTP
// request from the board's MAC for up to the request's wait, and serves the image with the same
// boot server and rules as Program. The front end sees the main board's row move as in Program,
// and the same boxes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "commands/preflight.h"
#include "display/command_events.h"
#include "netboot/boot_server.h"
#include "platform/clock.h"
#include "platform/firewall_rules.h"
#include "platform/image_snapshot.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/stop_request.h"

namespace vexa::commands {

// How long Recover waits for the boot loader's first request: it asks every few seconds, but a
// board may still be on its way (powered on again after the cut, or restarting).
inline constexpr std::chrono::seconds default_recover_wait{300};
inline constexpr std::chrono::seconds shortest_recover_wait{1};
inline constexpr std::chrono::seconds longest_recover_wait{3600};

struct RecoverRequest {
  MacAddress mac{};
  Ipv4Address device{192, 168, 1, 200};  // the address the main board boots with
  Ipv4Address local{192, 168, 1, 1};     // this host's address on the device's network
  std::filesystem::path main_image;
  // From the trigger to the boot loader's first request. The front ends offer whole seconds
  // within shortest_recover_wait..longest_recover_wait.
  std::chrono::milliseconds wait = default_recover_wait;
};

struct RecoverSettings {
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
  netboot::BootPorts boot_ports;   // the protocol's own; other values only for tests
  LogSink log;                     // the boot server's diagnostic lines
  Clock* clock = &system_clock();  // times the main board; it must outlive the run
  // Told every check of the pre-flight before a failure's box is shown.
  std::function<void(const std::vector<Check>&)> preflight_checked;
  // The pre-flight's judge of the host's firewall (see PreflightRequest); empty: not checked.
  std::function<FirewallReport(const BootTraffic&)> read_firewall = check_firewall;
  // The message pane counts down the wait for the boot loader (the dialog's; a command line's
  // output would fill with it).
  bool show_wait = false;
};

enum class RecoverStage { preflight_failed, served };

struct RecoverReport {
  RecoverStage stage = RecoverStage::preflight_failed;
  // How the boot ended, when served.
  netboot::BootReport boot{netboot::BootResult::stopped, netboot::BootEnd::running, 0, {}};
  ImageIdentity main_image;  // the image served (or that would have been)
  std::chrono::milliseconds duration{0};
  bool stopped = false;  // the stop request ended the run early
  // What the pre-flight could not judge of the firewall that may drop the BOOTP request.
  std::vector<FirewallFinding> unjudged_bootp_rules;
  bool ok() const {
    return stage == RecoverStage::served && boot.result == netboot::BootResult::ok;
  }
};

// Runs the pre-flight (the main image is read once there and served from that copy), then the
// boot. `stop` may be null; it is read throughout the wait and the transfer.
RecoverReport run_recover(const RecoverRequest& request, CommandEvents& events,
                          const RecoverSettings& settings, const StopRequest* stop);

}  // namespace vexa::commands
