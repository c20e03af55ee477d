/*
 * Points a single-device pre-flight at the fleet's first device, so the list must not be empty,
 * and leaves the channel image unset.
 */
#include "commands/fleet_preflight.h"

namespace vexa::commands {

Preflight run_fleet_preflight(const FleetRequest& request, PreflightRequest check) {
  check.main_image = request.devices.front().main_image;
  check.channel_image.reset();
  check.local = request.local;
  check.device = request.devices.front().address;
  Preflight preflight = run_preflight(check);
  preflight.main_snapshot.reset();
  return preflight;
}

}  // namespace vexa::commands
