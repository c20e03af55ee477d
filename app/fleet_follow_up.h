#pragma once
// What the fleet window offers once a run has ended: its failed units updated again, and the
// units whose main board was left in its boot loader served their main image. Which units each
// takes, and the question asked before it starts, are decided here from the units' states.

#include <cstddef>
#include <string>
#include <vector>

#include "app/fleet_feed.h"

namespace vexa {

// A unit whose reason says its main board waits in its boot loader without a complete image, or
// whose recover heard no request from its boot loader.
bool left_in_boot_loader(const UnitState& state);

// The units (their indexes) that failed; those left in their boot loader, whatever their outcome.
std::vector<std::size_t> failed_units(const std::vector<UnitState>& states);
std::vector<std::size_t> units_in_boot_loader(const std::vector<UnitState>& states);

// The question asked before another run takes up `units` units: "Update 3 failed units
// again? ...", "Recover the main board of 1 unit left in the boot loader? ...".
std::string retry_question(std::size_t units);
std::string recover_question(std::size_t units);

}  // namespace vexa
