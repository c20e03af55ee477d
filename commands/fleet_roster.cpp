/*
 * Reads a devices file through read_devices_file() and moves its rows, error, ignored columns and
 * warnings into the fleet's Roster.
 */
#include "commands/fleet_roster.h"

#include <utility>

namespace vexa::commands {

Roster read_roster(std::string_view text, const std::filesystem::path& base_folder) {
  DevicesFile file = read_devices_file(text, base_folder);
  return Roster{std::move(file.rows), std::move(file.error), std::move(file.ignored_columns),
                std::move(file.warnings)};
}

}  // namespace vexa::commands
