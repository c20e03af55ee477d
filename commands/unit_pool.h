#pragma once
// The workers of a run over many devices: each takes the next unit not yet begun until none is
// left, tells the observer each unit's report as it ends, and counts the outcomes. A fleet
// update and a fleet recovery differ only in what one unit does.

#include <cstddef>
#include <functional>

#include "commands/fleet_command.h"

namespace vexa::commands {

// Runs `one` for units 0 .. `units` - 1, up to `workers` at once (fewer when the system gives
// no more threads; on the calling thread when it gives none). `observer` must take calls from
// several threads; `one` is called from them too.
FleetSummary run_units(std::size_t units, std::size_t workers,
                       const std::function<UnitReport(std::size_t)>& one, FleetObserver& observer);

}  // namespace vexa::commands
