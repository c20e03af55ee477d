#include "app/fleet_job.h"

#include "commands/check_text.h"

namespace vexa {

namespace {

// The pre-flight's warnings kept, and its refusal as the command line prints it; the boot
// sockets when it passed.
std::optional<netboot::BootSockets> take_preflight(commands::Preflight& preflight,
                                                   FleetJobResult& result) {
  for (const commands::Check& found : preflight.checks) {
    if (found.verdict == commands::Verdict::warn)
      result.warnings.push_back(commands::check_text(found));
  }
  if (!preflight.passed()) {
    result.refusal = commands::box_text(preflight.failure_caption, preflight.failure_text) +
                     "\nfleet: stopped before any device was touched";
    return std::nullopt;
  }
  return std::move(preflight.boot_sockets);
}

commands::PreflightRequest preflight_request(const FleetJobSettings& settings) {
  commands::PreflightRequest check;
  check.ports = settings.boot_ports;
  check.link_port = settings.fleet.link_port;
  check.read_firewall = settings.read_firewall;
  return check;
}

}  // namespace

FleetJobResult run_fleet_job(const commands::FleetRequest& request,
                             const FleetJobSettings& settings, commands::FleetObserver& observer,
                             const StopRequest& stop) {
  FleetJobResult result;
  commands::Preflight preflight =
      commands::run_fleet_preflight(request, preflight_request(settings));
  std::optional<netboot::BootSockets> sockets = take_preflight(preflight, result);
  if (!sockets) return result;
  commands::FleetSettings fleet = settings.fleet;
  fleet.unjudged_bootp_rules = std::move(preflight.unjudged_bootp_rules);
  result.summary = commands::run_fleet(request, std::move(*sockets), observer, fleet, &stop);
  return result;
}

FleetJobResult run_recover_job(const commands::FleetRequest& request,
                               const FleetJobSettings& settings, commands::FleetObserver& observer,
                               const StopRequest& stop) {
  FleetJobResult result;
  // Only the main boards are served: the channel images are neither read nor checked.
  commands::Preflight preflight =
      commands::run_fleet_preflight(request, preflight_request(settings));
  std::optional<netboot::BootSockets> sockets = take_preflight(preflight, result);
  if (!sockets) return result;
  commands::RecoverFleetRequest recover;
  recover.devices = request.devices;
  recover.local = request.local;
  recover.wait = settings.recover_wait;
  recover.jobs = request.jobs;
  commands::RecoverFleetSettings served;
  served.boot_silence_limit = settings.fleet.boot_silence_limit;
  served.trigger_port = settings.fleet.trigger_port;
  result.summary =
      commands::run_recover_fleet(recover, std::move(*sockets), observer, served, &stop);
  return result;
}

}  // namespace vexa
