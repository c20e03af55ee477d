#pragma once
// The fleet window's runs, on its worker thread: the pre-flight once for the whole fleet, then
// the fleet command (or the recover of main boards left in their boot loader) on the boot sockets
// it bound, as `vexa-update-cli fleet` and `recover --devices` run them. Nothing here touches a
// widget; the window shows what it returns.

#include <functional>
#include <string>
#include <vector>

#include "commands/fleet_command.h"
#include "commands/fleet_preflight.h"
#include "commands/recover_fleet.h"
#include "platform/stop_request.h"

namespace vexa {

// What a run is given besides its devices: the ports the boot server and the links use (the
// protocol's own; tests move them) and how the host's firewall is read.
struct FleetJobSettings {
  commands::FleetSettings fleet;
  netboot::BootPorts boot_ports;
  std::function<FirewallReport(const BootTraffic&)> read_firewall = check_firewall;
  // How long a recovered unit's boot loader is waited for after its trigger.
  std::chrono::milliseconds recover_wait{300000};
};

struct FleetJobResult {
  // The pre-flight's warnings, as the command line shows them ("warn  device network: ...").
  std::vector<std::string> warnings;
  // When the pre-flight refused the run: its box as the command line prints it ("Error: ..."),
  // and nothing was sent to any device.
  std::string refusal;
  commands::FleetSummary summary;
};

FleetJobResult run_fleet_job(const commands::FleetRequest& request,
                             const FleetJobSettings& settings, commands::FleetObserver& observer,
                             const StopRequest& stop);

// The main boards of `request`'s devices, each left in its boot loader, served their main image
// (`request.jobs` at once): each unit's record has its main board's result alone.
FleetJobResult run_recover_job(const commands::FleetRequest& request,
                               const FleetJobSettings& settings, commands::FleetObserver& observer,
                               const StopRequest& stop);

}  // namespace vexa
