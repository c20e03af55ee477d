// The devices file of vexa-sim: what a good file gives each device, and each kind of bad row
// refused with its line.

#include "sim/device_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

namespace vexa::sim {
namespace {

DeviceTable read(const std::string& text, const SimOptions& defaults = {}) {
  std::istringstream in(text);
  return read_device_table(in, defaults);
}

TEST(DeviceTable, GivesEachRowItsAddressMacFolderAndFaults) {
  SimOptions defaults;
  defaults.boot_faults.seed = 9;
  defaults.link_faults.commands.push_back({LinkCommand::reset, 0, 0, std::uint8_t{1}});
  // Columns in any order and case, a BOM, CRLF line ends, blank and comment lines, blanks
  // around fields, a quoted field holding a comma, the host's columns and another tool's.
  const DeviceTable table = read(
      "\xEF\xBB\xBF"
      "device_ip, MAC ,name,main,Faults,channel,site\r\n"
      "192.168.1.11,02-00-00-00-01-01,bench-1,m.bin,,c.bin,lab 2\r\n"
      "# bench-2 is back from repair\r\n"
      "192.168.1.12, 02:00:00:00:01:02 ,,,--refuse 1:start:3 --silent-after-bootp,,\r\n"
      "\r\n"
      "192.168.1.13,02-00-00-00-01-03,\"a,b\",,\"--seed 4 --sname \"\"x y\"\"\",,\r\n",
      defaults);
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.devices.size(), 3u);

  const TableDevice& first = table.devices[0];
  EXPECT_EQ(first.line, 2u);
  EXPECT_EQ(first.folder, "bench-1");
  EXPECT_EQ(first.options.device_ip, (Ipv4Address{192, 168, 1, 11}));
  EXPECT_EQ(first.options.mac, (MacAddress{0x02, 0, 0, 0, 0x01, 0x01}));
  EXPECT_EQ(first.options.boot_faults.seed, 9u);
  EXPECT_EQ(first.options.link_faults.commands.size(), 1u);
  EXPECT_FALSE(first.options.boot_faults.silent_after_bootp);

  const TableDevice& second = table.devices[1];
  EXPECT_EQ(second.line, 4u);                     // the comment line counted
  EXPECT_EQ(second.folder, "02-00-00-00-01-02");  // no name: the MAC, written one way
  EXPECT_TRUE(second.options.boot_faults.silent_after_bootp);
  ASSERT_EQ(second.options.link_faults.commands.size(), 2u);  // the defaults' and its own
  const CommandFault& refusal = second.options.link_faults.commands[1];
  EXPECT_EQ(refusal.board, 1u);
  EXPECT_EQ(refusal.command, LinkCommand::start);
  EXPECT_EQ(refusal.refusal, 3);

  const TableDevice& third = table.devices[2];
  EXPECT_EQ(third.folder, "a,b");
  EXPECT_EQ(third.options.boot_faults.seed, 4u);
  EXPECT_EQ(third.options.boot_faults.sname, "x y");
}

// A main board whose update was cut short is one row's state: the row's own words are laid over
// the command line's, and the other rows keep what the command line gave.
TEST(DeviceTable, ARowCanStartInItsBootLoaderWithAPowerCut) {
  SimOptions defaults;
  defaults.boot_faults.board.request_interval = std::chrono::milliseconds(500);
  const DeviceTable table = read(
      "name,mac,device_ip,faults\n"
      "cut,02-00-00-00-01-01,192.168.1.11,--in-boot-loader --power-cut-at-block 40 "
      "--power-back-after 0.5\n"
      "whole,02-00-00-00-01-02,192.168.1.12,\n",
      defaults);
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.devices.size(), 2u);
  const BoardPlan& cut = table.devices[0].options.boot_faults.board;
  EXPECT_TRUE(cut.start_in_boot_loader);
  EXPECT_EQ(cut.request_interval, std::chrono::milliseconds(500));
  EXPECT_EQ(cut.power_cut_block, 40u);
  EXPECT_EQ(cut.power_back_after, std::chrono::milliseconds(500));
  const BoardPlan& whole = table.devices[1].options.boot_faults.board;
  EXPECT_FALSE(whole.start_in_boot_loader);
  EXPECT_EQ(whole.request_interval, std::chrono::milliseconds(500));
  EXPECT_EQ(whole.power_cut_block, 0u);
}

TEST(DeviceTable, RefusesABadFileNamingTheLine) {
  // What every devices file must hold is the reader's (tests/unit/devices_file_test.cpp); here
  // what a simulated device needs beyond it, and that the reader's refusals come through.
  const std::string header = "name,mac,device_ip,faults\n";
  const std::string good = "a,02-00-00-00-00-01,10.0.0.1,\n";
  struct Case {
    std::string text;
    std::string error;  // the whole message, or its start where CLI11 words the rest
  };
  const Case cases[] = {
      {"", "the file is empty: it needs a header line such as mac,device_ip"},
      {header, "no devices: the file has a header but no rows"},
      {header + good + "b,02-00-00-00-00-02\n", "line 3: 2 fields where the header has 4"},
      {header + good + "\n" + "b,02:00:00:00:00:01,10.0.0.2,\n",
       "line 4: MAC 02-00-00-00-00-01 is already on line 2"},
      {header + "b,02-00-00-00-00-02,0.0.0.0,\n",
       "line 2: device_ip '0.0.0.0' is not a device's IPv4 address: a device listens on one "
       "address of its own"},
      {header + good + "b,02-00-00-00-00-02,255.255.255.255,\n",
       "line 3: device_ip '255.255.255.255' is not a device's IPv4 address"},
      {header + "b,02-00-00-00-00-02,10.0.0.2,--refuse 9:start:3\n", "line 2: faults: "},
      {header + "b,02-00-00-00-00-02,10.0.0.2,--bogus\n", "line 2: faults: "},
      {header + "b,02-00-00-00-00-02,10.0.0.2,extra words\n", "line 2: faults: "},
      {header + "b,02-00-00-00-00-02,10.0.0.2,--help\n", "line 2: faults: "},
      {header + good + "../up,02-00-00-00-00-02,10.0.0.2,\n",
       "line 3: name '../up' cannot be a folder name"},
      {header + "..,02-00-00-00-00-02,10.0.0.2,\n", "line 2: name '..' cannot be a folder name"},
      {header + "\"a\\b\",02-00-00-00-00-02,10.0.0.2,\n",
       "line 2: name 'a\\b' cannot be a folder name"},
      {header + "\"a\tb\",02-00-00-00-00-02,10.0.0.2,\n",
       "line 2: name 'a\\x09b' cannot be a folder name"},
  };
  for (const Case& c : cases) {
    const DeviceTable table = read(c.text);
    EXPECT_TRUE(table.devices.empty()) << c.text;
    EXPECT_TRUE(table.error.starts_with(c.error)) << c.text << "\ngave: " << table.error;
  }
}

}  // namespace
}  // namespace vexa::sim
