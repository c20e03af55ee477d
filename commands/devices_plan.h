#pragma once
// A fleet's devices file as the command line reads it: the devices with their images resolved
// (a row's own, or the option's) and checked as the Browse buttons check a file, or the usage
// error. Shared by `fleet` and `recover --devices` on the command line and by the fleet window.

#include <optional>
#include <string>
#include <vector>

#include "commands/devices_file.h"
#include "commands/fleet_command.h"

namespace vexa::commands {

// What is shown before the run about a devices file that was read: each column passed over,
// each doubt of the reader.
struct DevicesFileNotes {
  std::vector<std::string> ignored_columns;
  std::vector<DevicesFileWarning> warnings;
};

// Fills `devices`; returns the usage error, empty when there is none. Without `with_channel`
// the channel images are neither resolved nor checked (recover touches no channel board).
std::string plan_devices(const std::string& devices_file, const std::optional<std::string>& main,
                         const std::optional<std::string>& channel, bool with_channel,
                         std::vector<FleetDevice>& devices, DevicesFileNotes& notes);

}  // namespace vexa::commands
