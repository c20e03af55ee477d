#include "app/fleet_follow_up.h"

#include "commands/recover_fleet.h"
#include "commands/run_reason.h"

namespace vexa {
namespace {

std::string units_text(std::size_t units, std::string_view noun) {
  return std::to_string(units) + " " + std::string(noun) + (units == 1 ? "" : "s");
}

template <typename Taken>
std::vector<std::size_t> units_where(const std::vector<UnitState>& states, Taken taken) {
  std::vector<std::size_t> units;
  for (std::size_t unit = 0; unit < states.size(); ++unit) {
    if (taken(states[unit])) units.push_back(unit);
  }
  return units;
}

}  // namespace

bool left_in_boot_loader(const UnitState& state) {
  if (!state.outcome || *state.outcome == commands::UnitOutcome::done) return false;
  // A recover that waited in vain for its boot loader (the board was dark, or the cable out) is
  // offered again: the board is still the one that was left there.
  if (state.reason == commands::no_request_reason) return true;
  // The reason is a list joined by "; ": the boot loader's may be any of them.
  return state.reason.find(commands::in_boot_loader_reason) != std::string::npos;
}

std::vector<std::size_t> failed_units(const std::vector<UnitState>& states) {
  return units_where(states, [](const UnitState& state) {
    return state.outcome == commands::UnitOutcome::failed;
  });
}

std::vector<std::size_t> units_in_boot_loader(const std::vector<UnitState>& states) {
  return units_where(states, left_in_boot_loader);
}

std::string retry_question(std::size_t units) {
  return "Update " + units_text(units, "failed unit") +
         " again? Each is updated whole: its four channel boards, then its main board.";
}

std::string recover_question(std::size_t units) {
  return "Recover the main board of " + units_text(units, "unit") +
         " left in the boot loader? Each is triggered and, once its boot loader asks, served its "
         "main image; its channel boards are left as they are.";
}

}  // namespace vexa
