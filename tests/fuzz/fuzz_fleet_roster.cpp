// The fleet's devices file, which an operator edits by hand and other tools write columns into.
// Whatever the text, reading it ends with either units or one error, never both; the units are
// what the fleet run relies on without checking again: each names its line, and no two share a
// MAC, an address or a name (two sessions for one device would fight over its boot).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "commands/fleet_roster.h"
#include "netboot/mac_text.h"
#include "tests/fuzz/fuzz_check.h"

using vexa::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vexa::commands::Roster roster = vexa::commands::read_roster(text, "fleet");

  if (roster.error) {
    require(roster.units.empty());
    require(!vexa::commands::to_string(*roster.error).empty());
    return 0;
  }
  require(!roster.units.empty());
  std::set<vexa::netboot::MacAddress> macs;
  std::set<std::uint32_t> addresses;
  std::set<std::string> names;
  unsigned previous_line = 0;
  for (const vexa::commands::FleetUnit& unit : roster.units) {
    require(unit.line > previous_line);
    previous_line = unit.line;
    require(macs.insert(unit.mac).second);
    require(addresses.insert(unit.device.host_order()).second);
    require(!unit.name.empty() && names.insert(unit.name).second);
    require(vexa::netboot::parse_mac_pairs(vexa::netboot::hyphenated(unit.mac)) == unit.mac);
  }
  return 0;
}
