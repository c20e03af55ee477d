#include "app/fleet_job.h"

#include "commands/check_text.h"

namespace vexa {

FleetJobResult run_fleet_job(const commands::FleetRequest& request,
                             const FleetJobSettings& settings, commands::FleetObserver& observer,
                             const StopRequest& stop) {
  FleetJobResult result;
  commands::PreflightRequest check;
  check.ports = settings.boot_ports;
  check.link_port = settings.fleet.link_port;
  check.read_firewall = settings.read_firewall;
  commands::Preflight preflight = commands::run_fleet_preflight(request, check);
  for (const commands::Check& found : preflight.checks) {
    if (found.verdict == commands::Verdict::warn)
      result.warnings.push_back(commands::check_text(found));
  }
  if (!preflight.passed()) {
    result.refusal = commands::box_text(preflight.failure_caption, preflight.failure_text) +
                     "\nfleet: stopped before any device was touched";
    return result;
  }
  commands::FleetSettings fleet = settings.fleet;
  fleet.unjudged_bootp_rules = std::move(preflight.unjudged_bootp_rules);
  result.summary =
      commands::run_fleet(request, std::move(*preflight.boot_sockets), observer, fleet, &stop);
  return result;
}

}  // namespace vexa
