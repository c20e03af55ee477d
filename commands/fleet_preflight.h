#pragma once
// The pre-flight of a fleet: once for the whole run, before any device is touched, on the first
// device's address and main image. It binds the boot server's ports that then serve every
// device. The command line and the fleet window both start a fleet through it.

#include "commands/fleet_command.h"
#include "commands/preflight.h"

namespace vexa::commands {

// `check` carries the ports and the firewall reader (the protocol's own unless a test moves
// them); its image and addresses are taken from `request`. A fleet reads each of its images
// once itself for every device that uses it, so the pre-flight's copy of the main image is let
// go of here rather than held through the run.
Preflight run_fleet_preflight(const FleetRequest& request, PreflightRequest check = {});

}  // namespace vexa::commands
