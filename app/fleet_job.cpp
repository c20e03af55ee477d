/*
 * Runs a fleet update or a main-board recovery from pre-flight to summary. Both jobs first go
 * through passed_preflight(), which either fills in the refusal and ends the job or yields the
 * boot sockets that the run then takes over. Progress goes to the observer during the run, and the
 * result carries the warnings and the refusal or summary.
 */
#include "app/fleet_job.h"

#include "commands/check_text.h"

namespace vexa {

namespace {

// The fleet's pre-flight, its warnings kept and its refusal as the command line prints it; the
// pre-flight (its boot sockets, the rules it could not judge) when it passed.
std::optional<commands::Preflight> passed_preflight(const commands::FleetRequest& request,
                                                    const FleetJobSettings& settings,
                                                    FleetJobResult& result) {
  commands::PreflightRequest check;
  check.ports = settings.boot_ports;
  check.link_port = settings.fleet.link_port;
  check.read_firewall = settings.read_firewall;
  commands::Preflight preflight = commands::run_fleet_preflight(request, check);
  // Collected before the verdict is looked at, so a refused job still shows its warnings.
  for (const commands::Check& found : preflight.checks) {
    if (found.verdict == commands::Verdict::warn)
      result.warnings.push_back(commands::check_text(found));
  }
  if (!preflight.passed()) {
    result.refusal = commands::box_text(preflight.failure_caption, preflight.failure_text) +
                     "\nfleet: stopped before any device was touched";
    return std::nullopt;
  }
  return preflight;
}

}  // namespace

FleetJobResult run_fleet_job(const commands::FleetRequest& request,
                             const FleetJobSettings& settings, commands::FleetObserver& observer,
                             const StopRequest& stop) {
  FleetJobResult result;
  std::optional<commands::Preflight> preflight = passed_preflight(request, settings, result);
  if (!preflight) return result;
  // The caller's settings are const, so the rules this pre-flight could not judge go into a copy.
  commands::FleetSettings fleet = settings.fleet;
  fleet.unjudged_bootp_rules = std::move(preflight->unjudged_bootp_rules);
  // A passed pre-flight must hold its boot sockets, as they are dereferenced unchecked. They are
  // moved out, so the pre-flight cannot serve a second run.
  result.summary =
      commands::run_fleet(request, std::move(*preflight->boot_sockets), observer, fleet, &stop);
  return result;
}

FleetJobResult run_recover_job(const commands::FleetRequest& request,
                               const FleetJobSettings& settings, commands::FleetObserver& observer,
                               const StopRequest& stop) {
  FleetJobResult result;
  // Only the main boards are served: the channel images are neither read nor checked.
  std::optional<commands::Preflight> preflight = passed_preflight(request, settings, result);
  if (!preflight) return result;
  // The request is rebuilt for the recovery: devices, local side and job count come from the fleet
  // request, the wait from the settings.
  commands::RecoverFleetRequest recover;
  recover.devices = request.devices;
  recover.local = request.local;
  recover.wait = settings.recover_wait;
  recover.jobs = request.jobs;
  commands::RecoverFleetSettings served;
  // Of the fleet settings, the run gets just the silence limit and the trigger port; the link port
  // was used in the pre-flight.
  served.boot_silence_limit = settings.fleet.boot_silence_limit;
  served.trigger_port = settings.fleet.trigger_port;
  // The stop request is passed by address, so it must stay alive until this call returns.
  result.summary = commands::run_recover_fleet(recover, std::move(*preflight->boot_sockets),
                                               observer, served, &stop);
  return result;
}

}  // namespace vexa
