// The devices file, which an operator edits by hand and other tools write columns into, read as
// the fleet reads it and as the simulator reads it (with its faults column). Whatever the text,
// each reading ends with either rows or one error, never both; the rows are what both programs
// rely on without checking again: each names its line, and no two share a MAC, an address or a
// name (two sessions for one device would fight over its boot). Asking for a column changes
// nothing else, and rows written back with every field quoted read back as the same rows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "commands/devices_file.h"
#include "platform/mac_address.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace commands = vexa::commands;
namespace fs = std::filesystem;
using vexa::fuzz::require;

constexpr std::string_view faults[] = {"faults"};

// Absolute, so image paths written back are taken as they are instead of from the folder again.
const fs::path& base_folder() {
  static const fs::path folder = fs::current_path() / "fleet";
  return folder;
}

void require_consistent(std::string_view text, const commands::DevicesFile& file) {
  if (file.error) {
    require(file.rows.empty());
    require(!commands::to_string(*file.error).empty());
    const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    require(file.error->line <= newlines + 1);
    return;
  }
  require(!file.rows.empty());
  std::set<vexa::MacAddress> macs;
  std::set<std::uint32_t> addresses;
  std::set<std::string> names;
  unsigned previous_line = 0;
  for (const commands::DeviceRow& row : file.rows) {
    require(row.line > previous_line);
    previous_line = row.line;
    require(macs.insert(row.mac).second);
    require(addresses.insert(row.device.host_order()).second);
    require(!row.name.empty() && names.insert(row.name).second);
    require(vexa::parse_mac_address(vexa::hyphenated(row.mac)) == row.mac);
  }
}

std::string csv_quoted(std::string_view field) {
  std::string text = "\"";
  for (const char c : field)
    text += c == '"' ? "\"\"" : std::string(1, c);
  return text + "\"";
}

std::string path_field(const std::optional<fs::path>& path) {
  return csv_quoted(path ? path->string() : std::string());
}

// The rows as a devices file of their own, every field quoted.
std::string written(const commands::DevicesFile& file) {
  std::string text = "name,mac,device_ip,main,channel,faults\n";
  for (const commands::DeviceRow& row : file.rows) {
    text += csv_quoted(row.name) + "," + vexa::hyphenated(row.mac) + "," + row.device.to_string() +
            "," + path_field(row.main_image) + "," + path_field(row.channel_image) + "," +
            csv_quoted(row.own_fields.at(0)) + "\n";
  }
  return text;
}

bool same_rows(const commands::DevicesFile& a, const commands::DevicesFile& b, bool same_lines) {
  if (a.rows.size() != b.rows.size()) return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const commands::DeviceRow& x = a.rows[i];
    const commands::DeviceRow& y = b.rows[i];
    if ((same_lines && x.line != y.line) || x.name != y.name || x.mac != y.mac ||
        x.device != y.device || x.main_image != y.main_image ||
        x.channel_image != y.channel_image) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const commands::DevicesFile fleet = commands::read_devices_file(text, base_folder());
  const commands::DevicesFile simulator = commands::read_devices_file(text, base_folder(), faults);
  require_consistent(text, fleet);
  require_consistent(text, simulator);
  for (const commands::DeviceRow& row : fleet.rows)
    require(row.own_fields.empty());
  for (const commands::DeviceRow& row : simulator.rows)
    require(row.own_fields.size() == 1);

  if (simulator.error) {
    // The fleet passes a second faults column over; the simulator cannot choose between two.
    require(fleet.error || simulator.error->text == "the header names the faults column twice");
    return 0;
  }
  require(!fleet.error && same_rows(fleet, simulator, true));
  // At most the one faults column is passed over by the fleet and read by the simulator.
  require(fleet.ignored_columns.size() - simulator.ignored_columns.size() <= 1);
  // Unnamed columns are one warning whoever reads, and never a column passed over.
  require(fleet.warnings.size() <= 1 && fleet.warnings.size() == simulator.warnings.size());
  for (const std::string& column : fleet.ignored_columns)
    require(!column.empty());

  const std::string again = written(simulator);
  const commands::DevicesFile reread = commands::read_devices_file(again, base_folder(), faults);
  require(!reread.error && reread.ignored_columns.empty() && reread.warnings.empty() &&
          same_rows(simulator, reread, false));
  for (std::size_t i = 0; i < reread.rows.size(); ++i) {
    require(reread.rows[i].line == i + 2);
    require(reread.rows[i].own_fields == simulator.rows[i].own_fields);
  }
  return 0;
}
