/*
 * Checks how read_roster turns the text of a devices file into fleet units, and the exact words
 * with which it refuses a bad one. The text is passed in memory together with a base folder, which
 * relative image paths are joined to, so neither test needs a devices file on disk. The first test
 * reads one text that mixes the allowed variations and compares the units field by field. The
 * second runs a table of faulty texts, where the result must hold an error and no units.
 */
#include "commands/fleet_roster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa::commands {
namespace {

namespace fs = std::filesystem;

TEST(FleetRoster, ReadsEveryColumnOfAGoodFile) {
  const fs::path base = fs::path("sites") / "east";
  // Absolute in the form of the system the test runs on.
  const fs::path absolute = fs::current_path() / "images" / "main-b.bin";
  // Packs the tolerated forms into one text: a byte order mark ahead of a comment, header names in
  // mixed case with spaces around them, \r\n line ends, padded fields, doubled quotes, a quoted
  // empty field and a last line without a line end. The comma in "re-flashed, twice" is quoted, so
  // that row still has six fields.
  const std::string text =
      "\xEF\xBB\xBF# east bench, rebuilt in March\r\n"
      " Name , MAC,Device_IP ,main,Channel,notes\r\n"
      "\r\n"
      "bench-1,02-00-00-00-00-01,10.0.0.11,images/main.bin,,\"re-flashed, twice\"\r\n"
      "  # bench-2 is away for repair\r\n"
      "\"bench \"\"two\"\"\",02:00:00:0a:0b:0c,10.0.0.12,\"" +
      absolute.generic_string() +
      "\",  chan.bin  ,\r\n"
      ",02-00-00-00-00-03, 10.0.0.13 ,\"\",,\r\n"
      ",02-00-00-00-00-04,10.0.0.14,,,";

  const Roster roster = read_roster(text, base);
  ASSERT_FALSE(roster.error) << to_string(*roster.error);
  // A column the roster does not know is no error; its name is handed back so that the caller can
  // tell the user.
  EXPECT_EQ(roster.ignored_columns, std::vector<std::string>{"notes"});

  struct Expected {
    unsigned line;
    const char* name;
    netboot::MacAddress mac;
    Ipv4Address device;
    std::optional<fs::path> main_image;
    std::optional<fs::path> channel_image;
  };
  // A row without a name takes its MAC as the name, written with hyphens. The MAC with colons and
  // lower-case digits gives the same bytes as the hyphen form would, the absolute image path is
  // not joined to base, and an empty image field, quoted or not, leaves the path unset.
  const Expected expected[] = {
      {4, "bench-1", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 11}, base / "images/main.bin", std::nullopt},
      {6,
       "bench \"two\"",
       {2, 0, 0, 0x0A, 0x0B, 0x0C},
       {10, 0, 0, 12},
       absolute,
       base / "chan.bin"},
      {7, "02-00-00-00-00-03", {2, 0, 0, 0, 0, 3}, {10, 0, 0, 13}, std::nullopt, std::nullopt},
      {8, "02-00-00-00-00-04", {2, 0, 0, 0, 0, 4}, {10, 0, 0, 14}, std::nullopt, std::nullopt},
  };
  // Has to stop the test on a mismatch, as the loop indexes roster.units by the length of
  // expected.
  ASSERT_EQ(roster.units.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const FleetUnit& unit = roster.units[i];
    EXPECT_EQ(unit.line, expected[i].line);
    EXPECT_EQ(unit.name, expected[i].name);
    EXPECT_EQ(unit.mac, expected[i].mac);
    EXPECT_EQ(unit.device, expected[i].device);
    EXPECT_EQ(unit.main_image, expected[i].main_image);
    EXPECT_EQ(unit.channel_image, expected[i].channel_image);
  }
}

TEST(FleetRoster, RefusesABadFileNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "the file is empty: it needs a header line such as mac,device_ip"},
      {"# devices go here\n\n", "the file is empty: it needs a header line such as mac,device_ip"},
      {"mac,device_ip\n# none yet\n", "no devices: the file has a header but no rows"},
      {"name,mac\nbench,02-00-00-00-00-01\n",
       "line 1: the header has no device_ip column (it needs mac and device_ip); the columns "
       "found are: name, mac"},
      {"\r\nhw,device_ip\n",
       "line 2: the header has no mac column (it needs mac and device_ip); "
       "the columns found are: hw, device_ip"},
      {"mac,device_ip,MAC\n", "line 1: the header names the mac column twice"},
      {"mac,device_ip\n02-00-00-00-00-01,10.0.0.1,spare\n",
       "line 2: 3 fields where the header has 2"},
      {"mac,device_ip\n\"02-00-00-00-00-01,10.0.0.1\n",
       "line 2: the quote opening field 1 is never closed (a quoted field ends on its own line)"},
      {"mac,device_ip\n02-00-00-00-00-01,\"10.0.0.1\"0\n",
       "line 2: text after the closing quote of field 2"},
      {"mac,device_ip\n02-00-00-00-00,10.0.0.1\n",
       "line 2: MAC '02-00-00-00-00' is not a MAC address: six hex pairs joined by - or :, e.g. "
       "12-34-56-78-9A-BC"},
      {"mac,device_ip\n\"02-00-00-00-00-01\t\",10.0.0.1\n",
       "line 2: MAC '02-00-00-00-00-01\\x09' is not a MAC address: six hex pairs joined by - or "
       ":, e.g. 12-34-56-78-9A-BC"},
      {"mac,device_ip\n02-00-00-00-00-01,10.0.0.256\n",
       "line 2: device_ip '10.0.0.256' is not an IPv4 address: four numbers 0-255 joined by "
       "dots, e.g. 192.168.1.200"},
      {"mac,device_ip\n02-00-00-00-00-01,10.0.0.1\n#\n02:00:00:00:00:01,10.0.0.2\n",
       "line 4: MAC 02-00-00-00-00-01 is already on line 2"},
      {"mac,device_ip\n02-00-00-00-00-01,10.0.0.1\n02-00-00-00-00-02,10.0.0.1\n",
       "line 3: device_ip 10.0.0.1 is already on line 2"},
      {"name,mac,device_ip\nbench,02-00-00-00-00-01,10.0.0.1\nbench,02-00-00-00-00-02,10.0.0.2\n",
       "line 3: name 'bench' is already on line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Roster roster = read_roster(c.text, "fleet");
    ASSERT_TRUE(roster.error);
    EXPECT_EQ(to_string(*roster.error), c.error);
    // Rows that were good before the faulty one are dropped too, so a caller cannot go on with
    // half a fleet.
    EXPECT_TRUE(roster.units.empty());
  }
}

}  // namespace
}  // namespace vexa::commands
