#pragma once
// The fleet's view of a devices file (commands/devices_file.h): mac, device_ip, name, main and
// channel, no column of its own. A unit's images, when the row names them, override the
// command's --main/--channel.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/devices_file.h"

namespace vexa::commands {

using FleetUnit = DeviceRow;
using RosterError = DevicesFileError;

// The units in file order, or the first error and no units.
struct Roster {
  std::vector<FleetUnit> units;
  std::optional<RosterError> error;
  // Columns of the header that the fleet does not read, as written; the command names each in
  // a warning, since a misspelt column is one of them.
  std::vector<std::string> ignored_columns;
  // Doubts about the file that stop nothing (commands/devices_file.h); the command tells each.
  std::vector<DevicesFileWarning> warnings;
};

Roster read_roster(std::string_view text, const std::filesystem::path& base_folder);

}  // namespace vexa::commands
