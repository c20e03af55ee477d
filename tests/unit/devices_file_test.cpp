// The devices file as both its readers ask for it: the fleet (mac, device_ip, name, main,
// channel) and the simulator (the same and its faults column). Good files and what each row
// gives, then bad files and the one message each is refused with.

#include "commands/devices_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/fleet_roster.h"

namespace vexa::commands {
namespace {

namespace fs = std::filesystem;

// Which of the two programs' view of the file a case is read with. The same text can give
// different results, since a column one reader asks for is an ignored column to the other.
enum class Reader { fleet, simulator };

// Relative image paths in a file are expected to come back joined to this folder, so a path
// returned just as it was written fails the comparison.
const fs::path base = fs::path("sites") / "east";

// The fleet reads through read_roster; the simulator asks for its faults column.
DevicesFile read_as(Reader reader, std::string_view text) {
  // The simulator calls the common reader itself and names the extra column it wants. The name is
  // matched without regard to case, as a header with "Faults" shows.
  if (reader == Reader::simulator) {
    static constexpr std::string_view faults[] = {"faults"};
    return read_devices_file(text, base, faults);
  }
  // The roster's parts are moved into a DevicesFile so that one set of checks serves both readers.
  // The braces fill the members by position, so this order has to follow their declaration.
  Roster roster = read_roster(text, base);
  return {std::move(roster.units), std::move(roster.error), std::move(roster.ignored_columns),
          std::move(roster.warnings)};
}

// What one row of a file is expected to give. The line is counted from 1 over the whole text,
// including blank and comment lines, so that it matches what an editor shows.
struct Row {
  unsigned line;
  std::string name;
  MacAddress mac;
  Ipv4Address device;
  // Empty when the row's field is blank or quoted blank, or when the file has no such column.
  std::optional<fs::path> main_image;
  std::optional<fs::path> channel_image;
  // One text for each extra column the reader asked for. The fleet asks for none and gets an empty
  // list; the simulator gets one entry for each row, which is "" when the field is blank or the
  // file has no faults column.
  std::vector<std::string> own_fields;
};

struct GoodFile {
  const char* what;
  Reader reader;
  std::string text;
  std::vector<Row> rows;
  // The names as the header spells them, in file order and with repeats. Unnamed columns are not
  // listed.
  std::vector<std::string> ignored_columns;
};

TEST(DevicesFile, ReadsEachRowOfAGoodFile) {
  // Absolute in the form of the system the test runs on.
  const fs::path absolute = fs::current_path() / "images" / "main-b.bin";
  // Read twice below, once by each reader: the simulator gets the faults text, while the fleet
  // gets the same rows and reports "Faults" as an ignored column. The doubled quotes inside the
  // last quoted field stand for single ones.
  const std::string sim_file =
      "name,mac,device_ip,main,channel,Faults\n"
      "bench-1,02-00-00-00-01-01,192.168.1.11,,,\n"
      ",02-00-00-00-01-02,192.168.1.12,m.bin,,--refuse 1:start:3\n"
      "\"a,b\",02-00-00-00-01-03,192.168.1.13,,,\"--seed 4 --sname \"\"x y\"\"\"\n";
  const GoodFile files[] = {
      {"every column the fleet reads, a BOM, CRLF, blank and comment lines, quoting",
       Reader::fleet,
       "\xEF\xBB\xBF# east bench, rebuilt in March\r\n"
       " Name , MAC,Device_IP ,main,Channel,notes\r\n"
       "\r\n"
       "bench-1,02-00-00-00-00-01,10.0.0.11,images/main.bin,,\"re-flashed, twice\"\r\n"
       "  # bench-2 is away for repair\r\n"
       "\"bench \"\"two\"\"\",02:00:00:0a:0b:0c,10.0.0.12,\"" +
           absolute.generic_string() +
           "\",  chan.bin  ,\r\n"
           ",02-00-00-00-00-03, 10.0.0.13 ,\"\",,\r\n"
           ",02-00-00-00-00-04,10.0.0.14,,,",
       {{4, "bench-1", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 11}, base / "images/main.bin", {}, {}},
        {6,
         "bench \"two\"",
         {2, 0, 0, 0x0A, 0x0B, 0x0C},
         {10, 0, 0, 12},
         absolute,
         base / "chan.bin",
         {}},
        {7, "02-00-00-00-00-03", {2, 0, 0, 0, 0, 3}, {10, 0, 0, 13}, {}, {}, {}},
        {8, "02-00-00-00-00-04", {2, 0, 0, 0, 0, 4}, {10, 0, 0, 14}, {}, {}, {}}},
       {"notes"}},
      {"the simulator's faults column, quoted or not",
       Reader::simulator,
       sim_file,
       {{2, "bench-1", {2, 0, 0, 0, 1, 1}, {192, 168, 1, 11}, {}, {}, {""}},
        {3,
         "02-00-00-00-01-02",
         {2, 0, 0, 0, 1, 2},
         {192, 168, 1, 12},
         base / "m.bin",
         {},
         {"--refuse 1:start:3"}},
        {4, "a,b", {2, 0, 0, 0, 1, 3}, {192, 168, 1, 13}, {}, {}, {"--seed 4 --sname \"x y\""}}},
       {}},
      {"the same file as the fleet reads it: faults passed over",
       Reader::fleet,
       sim_file,
       {{2, "bench-1", {2, 0, 0, 0, 1, 1}, {192, 168, 1, 11}, {}, {}, {}},
        {3, "02-00-00-00-01-02", {2, 0, 0, 0, 1, 2}, {192, 168, 1, 12}, base / "m.bin", {}, {}},
        {4, "a,b", {2, 0, 0, 0, 1, 3}, {192, 168, 1, 13}, {}, {}, {}}},
       {"Faults"}},
      {"no faults column: an empty field for each row",
       Reader::simulator,
       "device_ip,mac\n10.0.0.1,02-00-00-00-00-01\n",
       {{2, "02-00-00-00-00-01", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {""}}},
       {}},
      {"another tool's columns may repeat, even unnamed ones",
       Reader::simulator,
       "note,,mac,device_ip,note\n"
       "x,,02-00-00-00-00-01,10.0.0.1,y\n",
       {{2, "02-00-00-00-00-01", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {""}}},
       {"note", "note"}},
      {"a spreadsheet's rows left blank and its lines as wide as the widest",
       Reader::fleet,
       ";;;\n"
       "name;mac;device_ip;;\n"
       ";;;;\n"
       "\"\";02-00-00-00-00-01;10.0.0.1;;\n"
       "\"\";\"\";\"\";\"\";\n"
       "b;02-00-00-00-00-02;10.0.0.2;;;;\n",
       {{4, "02-00-00-00-00-01", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {}},
        {6, "b", {2, 0, 0, 0, 0, 2}, {10, 0, 0, 2}, {}, {}, {}}},
       {}},
      {"semicolons, as a spreadsheet saves where the comma is the decimal point",
       Reader::simulator,
       "name;mac;device_ip;faults\n"
       "a,b; 02-00-00-00-00-01 ;10.0.0.1;\"--seed 4; --verbose\"\n",
       {{2, "a,b", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {"--seed 4; --verbose"}}},
       {}},
      {"tabs, blanks around a field still dropped",
       Reader::fleet,
       "mac\tdevice_ip\tname\n"
       " 02-00-00-00-00-01 \t10.0.0.1\t\"x\ty\"\n",
       {{2, "x\ty", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {}}},
       {}},
      {"a header that reads with commas keeps them, whatever else it holds",
       Reader::fleet,
       "mac\t,device_ip,site;room\n"
       "02-00-00-00-00-01\t,10.0.0.1,a;b\n",
       {{2, "02-00-00-00-00-01", {2, 0, 0, 0, 0, 1}, {10, 0, 0, 1}, {}, {}, {}}},
       {"site;room"}},
  };
  for (const GoodFile& file : files) {
    SCOPED_TRACE(file.what);
    const DevicesFile read = read_as(file.reader, file.text);
    // The message dereferences the error, which is fine because the streamed part is evaluated
    // when the assertion fails, and then an error is present.
    ASSERT_FALSE(read.error) << to_string(*read.error);
    EXPECT_EQ(read.ignored_columns, file.ignored_columns);
    // The loop below indexes both lists, so a difference in length has to end the test first.
    ASSERT_EQ(read.rows.size(), file.rows.size());
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
      const Row& expected = file.rows[i];
      const DeviceRow& row = read.rows[i];
      SCOPED_TRACE(expected.name);
      EXPECT_EQ(row.line, expected.line);
      EXPECT_EQ(row.name, expected.name);
      EXPECT_EQ(row.mac, expected.mac);
      EXPECT_EQ(row.device, expected.device);
      EXPECT_EQ(row.main_image, expected.main_image);
      EXPECT_EQ(row.channel_image, expected.channel_image);
      EXPECT_EQ(row.own_fields, expected.own_fields);
    }
  }
}

// Columns are numbered from 1, and a blank header cell counts as a slip when a named column comes
// after it. In "site,,mac,,device_ip,"",room" that makes 2, 4 and 6 one warning, since room is
// column 7. Blank cells after the last name give none.
TEST(DevicesFile, WarnsOnceAboutTheHeadersUnnamedColumns) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> warnings;  // as to_string words them
  };
  const std::string row = "02-00-00-00-00-01,10.0.0.1";
  const Case cases[] = {
      {"one blank cell between named ones",
       "name;;mac;device_ip\nbench-1;x;02-00-00-00-00-01;10.0.0.1\n",
       {"line 1: the header leaves column 2 unnamed: its fields are passed over"}},
      {"three blank cells, one quoted, are one warning",
       "site,,mac,,device_ip,\"\",room\na,b,02-00-00-00-00-01,c,10.0.0.1,d,e\n",
       {"line 1: the header leaves columns 2, 4 and 6 unnamed: their fields are passed over"}},
      {"the header's line as an editor counts it, past a BOM and a blank line",
       "\xEF\xBB\xBF\r\nmac\t \tdevice_ip\r\n02-00-00-00-00-01\t\t10.0.0.1\r\n",
       {"line 2: the header leaves column 2 unnamed: its fields are passed over"}},
      {"blank cells past the last named column are a spreadsheet's width, not a slip",
       "mac;device_ip;;;\n02-00-00-00-00-01;10.0.0.1;;;\n",
       {}},
      {"every column named", "mac,device_ip\n" + row + "\n", {}},
  };
  for (const Case& file : cases) {
    // Both readers must word the warning alike, as it concerns the header and not the faults
    // column.
    for (const Reader reader : {Reader::fleet, Reader::simulator}) {
      SCOPED_TRACE(std::string(file.what) +
                   (reader == Reader::fleet ? " (fleet)" : " (simulator)"));
      const DevicesFile read = read_as(reader, file.text);
      ASSERT_FALSE(read.error) << to_string(*read.error);
      EXPECT_EQ(read.rows.size(), 1u);
      std::vector<std::string> warnings;
      for (const DevicesFileWarning& warning : read.warnings)
        warnings.push_back(to_string(warning));
      EXPECT_EQ(warnings, file.warnings);
      // Told once, by the warning: not again as a column passed over with no name to show.
      for (const std::string& column : read.ignored_columns)
        EXPECT_FALSE(column.empty());
    }
  }
  // A file refused for something else says only that.
  const DevicesFile refused = read_as(Reader::fleet, "name,,mac\nbench,x,02-00-00-00-00-01\n");
  // This header has an unnamed column 2, which would earn a warning, but it also lacks device_ip.
  // The refusal wins and the warnings stay empty.
  ASSERT_TRUE(refused.error);
  EXPECT_TRUE(refused.warnings.empty());
}

// One message is given for a file, and the first number in it is the line at fault. Clashes
// between rows name the later row and point back to the earlier one. MACs are compared as bytes,
// so 02:00:00:00:00:01 clashes with 02-00-00-00-00-01.
TEST(DevicesFile, RefusesABadFileNamingTheLine) {
  struct BadFile {
    std::string text;
    std::string error;
    bool simulator_only = false;  // the faults column is what is wrong; the fleet passes it over
  };
  const std::string header = "name,mac,device_ip,faults\n";
  const std::string good = "a,02-00-00-00-00-01,10.0.0.1,\n";
  // The header settles the separator for the whole file: under "mac;device_ip" a row written with
  // a comma is a single field. Blanks are dropped around a field but kept inside quotes, so a
  // quoted MAC ending in a tab is refused and the tab is shown as \x09. A carriage return is
  // dropped at the end of a line, not before a comma. A row without a name takes its MAC as one,
  // and a later row that spells out that same text as its name clashes with it.
  const BadFile files[] = {
      {"", "the file is empty: it needs a header line such as mac,device_ip"},
      {"# devices go here\n\n", "the file is empty: it needs a header line such as mac,device_ip"},
      {"mac,device_ip\n# none yet\n", "no devices: the file has a header but no rows"},
      {header, "no devices: the file has a header but no rows"},
      {"name,mac\nbench,02-00-00-00-00-01\n",
       "line 1: the header has no device_ip column (it needs mac and device_ip); the columns "
       "found are: name, mac"},
      {"\r\nhw,device_ip\n",
       "line 2: the header has no mac column (it needs mac and device_ip); "
       "the columns found are: hw, device_ip"},
      {"mac;name\n02-00-00-00-00-01;a\n",
       "line 1: the header has no device_ip column (it needs mac and device_ip); the columns "
       "found are: mac, name"},
      {"mac;device_ip\n02-00-00-00-00-01,10.0.0.1\n", "line 2: 1 fields where the header has 2"},
      {"mac,device_ip,MAC\n", "line 1: the header names the mac column twice"},
      {"mac,device_ip,faults,Faults\n", "line 1: the header names the faults column twice", true},
      {"mac,\"device_ip\n",
       "line 1: the quote opening field 2 is never closed (a quoted field ends on its own line)"},
      {"mac,device_ip\n02-00-00-00-00-01,10.0.0.1,spare\n",
       "line 2: 3 fields where the header has 2"},
      {header + good + "b,02-00-00-00-00-02\n", "line 3: 2 fields where the header has 4"},
      {header + good + "b,02-00-00-00-00-02,10.0.0.2,,x\n",
       "line 3: 5 fields where the header has 4"},
      {"mac,device_ip,,\n,,,\n", "no devices: the file has a header but no rows"},
      {",,\n\n,\n", "the file is empty: it needs a header line such as mac,device_ip"},
      {"mac,device_ip\n\"02-00-00-00-00-01,10.0.0.1\n",
       "line 2: the quote opening field 1 is never closed (a quoted field ends on its own line)"},
      {"mac,device_ip\n02-00-00-00-00-01,\"10.0.0.1\"0\n",
       "line 2: text after the closing quote of field 2"},
      {header + "\"b\"x,02-00-00-00-00-02,10.0.0.2,\n",
       "line 2: text after the closing quote of field 1"},
      {"mac,device_ip\n02-00-00-00-00,10.0.0.1\n",
       "line 2: MAC '02-00-00-00-00' is not a MAC address: six hex pairs joined by - or :, e.g. "
       "12-34-56-78-9A-BC"},
      {"mac,device_ip\n\"02-00-00-00-00-01\t\",10.0.0.1\n",
       "line 2: MAC '02-00-00-00-00-01\\x09' is not a MAC address: six hex pairs joined by - or "
       ":, e.g. 12-34-56-78-9A-BC"},
      {"mac,device_ip\n02-00-00-00-00-01\r,10.0.0.1\r\n",
       "line 2: MAC '02-00-00-00-00-01\\x0D' is not a MAC address: six hex pairs joined by - or "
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
      {"name,mac,device_ip\n,02-00-00-00-00-01,10.0.0.1\n02-00-00-00-00-01,02-00-00-00-00-02,"
       "10.0.0.2\n",
       "line 3: name '02-00-00-00-00-01' is already on line 2"},
  };
  for (const BadFile& file : files) {
    for (const Reader reader : {Reader::fleet, Reader::simulator}) {
      if (file.simulator_only && reader == Reader::fleet) continue;
      SCOPED_TRACE(file.text + (reader == Reader::fleet ? "(fleet)" : "(simulator)"));
      const DevicesFile read = read_as(reader, file.text);
      // Ends the test when the file was accepted, because the next line dereferences the error.
      ASSERT_TRUE(read.error);
      EXPECT_EQ(to_string(*read.error), file.error);
      // A refusal covers the whole file: the good row before a bad one must not be handed out
      // either.
      EXPECT_TRUE(read.rows.empty());
    }
  }
}

}  // namespace
}  // namespace vexa::commands
