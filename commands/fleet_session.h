#pragma once
// What every front end of a fleet says the same way: the devices file read into a plan with its
// notes (each column passed over, each doubt of the reader), and the sentence that counts the
// units at the end. `vexa-update-cli fleet`, `recover --devices` and the fleet window use them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/devices_plan.h"
#include "commands/preflight.h"

namespace vexa::commands {

struct FleetPlan {
  std::vector<FleetDevice> devices;
  std::string refused;  // why the devices file cannot be used; empty when it can
  // A "devices file" warning for each column passed over, and for each doubt of the reader.
  // (recover --devices tells only the doubts: it reads fewer columns than the note names.)
  std::vector<Check> passed_over;
  std::vector<Check> doubts;
};

// Reads `devices_file` as plan_devices() does. The notes name the file as `file_shown`, or not
// at all when it is empty (the fleet window shows the file beside them).
FleetPlan plan_fleet(const std::string& devices_file, const std::optional<std::string>& main,
                     const std::optional<std::string>& channel, bool with_channel,
                     std::string_view file_shown);

// "7 of 8 devices updated, 1 failed, 0 not finished" with `done_words` "devices updated".
std::string fleet_tally(unsigned done, std::size_t units, std::string_view done_words,
                        unsigned failed, unsigned stopped);

}  // namespace vexa::commands
