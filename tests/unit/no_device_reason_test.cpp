// A device that did not answer the connect request gets a next step that runs as it is copied:
// for each boot loader heard asking, the `recover` command that serves it; when none asked, the
// doctor's command with the run's addresses, and the MAC when the run had one.

#include "commands/no_device_reason.h"

#include "commands/recover_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::commands::no_device_reason_test {
namespace {

// The expected texts spell this MAC out as 12-34-56-78-9A-BC, two uppercase hex digits to a byte,
// so changing a byte here means changing the rows below as well.
constexpr MacAddress typed_board{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const Ipv4Address dead_address{192, 168, 1, 250};
const Ipv4Address this_host{192, 168, 1, 1};

// These rows leave the last two fields of SilentDevice empty: no image path and no boot loader
// heard. With nothing heard the reason falls back to the doctor's command, and `--mac` appears in
// it just for the row that carries a MAC.
TEST(NoDeviceReason, PointsToTheDoctorWithTheRunsAddresses) {
  const struct {
    const char* title;
    // Filled by position: device address, local address, MAC, image, loaders heard. The two
    // addresses share a type, so swapping them still compiles and shows up as `--device-ip` and
    // `--local-ip` exchanged.
    SilentDevice silent;
    std::vector<std::string> reasons;
  } rows[] = {
      {"connect, given no MAC",
       {dead_address, this_host, std::nullopt, {}, {}},
       {"nothing answered at 192.168.1.250; run `vexa-update-cli doctor --device-ip "
        "192.168.1.250 --local-ip 192.168.1.1` to check the network"}},
      {"program, with its MAC",
       {dead_address, this_host, typed_board, {}, {}},
       {"nothing answered at 192.168.1.250; run `vexa-update-cli doctor --mac 12-34-56-78-9A-BC "
        "--device-ip 192.168.1.250 --local-ip 192.168.1.1` to check the network"}},
      {"on loopback",
       {Ipv4Address{127, 0, 0, 61}, Ipv4Address{127, 0, 0, 1}, std::nullopt, {}, {}},
       {"nothing answered at 127.0.0.61; run `vexa-update-cli doctor --device-ip 127.0.0.61 "
        "--local-ip 127.0.0.1` to check the network"}},
  };
  for (const auto& row : rows) {
    // The rows share one EXPECT line, so the title is what tells which row failed.
    SCOPED_TRACE(row.title);
    EXPECT_EQ(no_device_reasons(row.silent), row.reasons);
  }
}

constexpr MacAddress other_board{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
const Ipv4Address device_address{192, 168, 1, 200};
const Ipv4Address asked_from{192, 168, 1, 201};
// absolute() builds the path from the current directory and needs no such file to exist. The same
// value goes into the input and the expected command, so the texts match wherever the test runs.
const std::filesystem::path run_image = std::filesystem::absolute("fw/VEXAmain_1M.bin");

netboot::AskingBootLoader asking_from(MacAddress mac, Ipv4Address from) {
  netboot::AskingBootLoader loader;
  loader.mac = mac;
  loader.server_name = "stellaris";
  // 68 is the BOOTP client port; the expected reasons give the address without it.
  loader.from = {from, 68};
  // Two requests from one loader still make one reason.
  loader.requests = 2;
  return loader;
}

// The command that recovers `mac` at `device` (recover_hint_test.cpp checks its words).
std::string recover(MacAddress mac, Ipv4Address device) {
  // Built with recover_command itself, so the rows below check which MAC and address are chosen,
  // not the command's wording.
  return recover_command({mac, run_image, device, this_host});
}

// The loaders keep their order on the way in, which the two-board row relies on.
SilentDevice heard(std::optional<MacAddress> mac, std::vector<netboot::AskingBootLoader> loaders) {
  return {device_address, this_host, mac, run_image, std::move(loaders)};
}

// Two choices are crossed here. The address is the one the loader asked from, or the run's when
// that is any(). The wording asks whether the MAC is right when the run had a MAC and the loader's
// differs; with no MAC given, a loader counts as a board left without a complete image.
TEST(NoDeviceReason, NamesEachBootLoaderAskingWithTheCommandThatRecoversIt) {
  const struct {
    const char* title;
    SilentDevice silent;
    std::vector<std::string> reasons;
  } rows[] = {
      {"the run's board, asking from the device's address",
       heard(typed_board, {asking_from(typed_board, device_address)}),
       {"a boot loader with MAC 12-34-56-78-9A-BC is asking for its image from 192.168.1.200: a "
        "main board left without a complete image; run `" +
        recover(typed_board, device_address) + "`"}},
      {"asking from another address: recovered there",
       heard(typed_board, {asking_from(typed_board, asked_from)}),
       {"a boot loader with MAC 12-34-56-78-9A-BC is asking for its image from 192.168.1.201: a "
        "main board left without a complete image; run `" +
        recover(typed_board, asked_from) + "`"}},
      {"asking from no address: recovered at the run's",
       heard(typed_board, {asking_from(typed_board, Ipv4Address::any())}),
       {"a boot loader with MAC 12-34-56-78-9A-BC is asking for its image: a main board left "
        "without a complete image; run `" +
        recover(typed_board, device_address) + "`"}},
      {"connect, given no MAC: any board asking is named",
       heard(std::nullopt, {asking_from(other_board, device_address)}),
       {"a boot loader with MAC 02-00-00-00-00-07 is asking for its image from 192.168.1.200: a "
        "main board left without a complete image; run `" +
        recover(other_board, device_address) + "`"}},
      {"another MAC than the run's",
       heard(typed_board, {asking_from(other_board, device_address)}),
       {"a boot loader with MAC 02-00-00-00-00-07 is asking for its image from 192.168.1.200, not "
        "12-34-56-78-9A-BC: is the MAC right? If it is this device's main board, run `" +
        recover(other_board, device_address) + "`"}},
      {"two boards, in the order heard",
       heard(typed_board,
             {asking_from(other_board, asked_from), asking_from(typed_board, device_address)}),
       {"a boot loader with MAC 02-00-00-00-00-07 is asking for its image from 192.168.1.201, not "
        "12-34-56-78-9A-BC: is the MAC right? If it is this device's main board, run `" +
            recover(other_board, asked_from) + "`",
        "a boot loader with MAC 12-34-56-78-9A-BC is asking for its image from 192.168.1.200: a "
        "main board left without a complete image; run `" +
            recover(typed_board, device_address) + "`"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // Whole lists are compared, so a missing, extra or reordered reason fails, including a
    // doctor's line added after a loader was heard.
    EXPECT_EQ(no_device_reasons(row.silent), row.reasons);
  }
}

}  // namespace
}  // namespace vexa::commands::no_device_reason_test
