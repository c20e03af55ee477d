// The Program command against the simulated device on loopback, watched through a recording
// display. Each test has a /24 of its own and a MAC of its own (see boot_server_test.cpp).

#include "commands/program_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "display/control_ids.h"
#include "sim/sim_device.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::commands {
namespace {

using namespace std::chrono_literals;
using vexa::testing::pattern;
using vexa::testing::RecordingDisplay;
using vexa::testing::test_port;
using vexa::testing::write_file;

struct Update {
  explicit Update(std::uint8_t network, sim::LinkFaults faults = {})
      : folder(std::filesystem::temp_directory_path() /
               ("vexa-program-" + std::to_string(getpid()) + "-" + std::to_string(network))),
        channel_image(pattern(120, 1)),
        main_image(pattern(1000, 2)),
        sim([&] {
          sim::SimOptions options;
          options.device_ip = Ipv4Address{127, 0, network, 200};
          options.link_port = test_port(link::device_port);
          options.link_faults = std::move(faults);
          options.mac = {0x02, 0x00, 0x00, 0x00, 0x02, network};
          options.boot_ports = {test_port(9), test_port(67), test_port(68), test_port(69)};
          return options;
        }()),
        link([](std::string_view) {}, test_port(link::device_port)) {
    std::filesystem::create_directories(folder);
    images.channel = folder / "VEXAchan.bin";
    images.main = folder / "VEXAmain.bin";
    write_file(images.channel, channel_image);
    write_file(images.main, main_image);
    display.type(control::mac_field, "02-00-00-00-02-" + hex(network));
    display.type(control::device_ip_field, "127.0." + std::to_string(network) + ".200");
    display.type(control::local_ip_field, "127.0." + std::to_string(network) + ".1");
    settings.boot_ports = {test_port(67), test_port(69), test_port(9)};
    EXPECT_FALSE(sim.start());
    EXPECT_EQ(link.open(), link::open_result::ok);
  }
  ~Update() { std::filesystem::remove_all(folder); }

  static std::string hex(std::uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
  }

  ProgramReport run() { return run_program(display, link, images, settings, nullptr); }

  // The events with the elapsed times blanked, as they differ from run to run.
  std::vector<std::string> events() const {
    std::vector<std::string> shown = display.events();
    for (std::string& event : shown) {
      event = std::regex_replace(event, std::regex("TTD [0-9]{3,}\\.[0-9]{3} sec"), "TTD t sec");
    }
    return shown;
  }

  std::filesystem::path folder;
  std::vector<std::uint8_t> channel_image;
  std::vector<std::uint8_t> main_image;
  ImagePaths images;
  sim::SimDevice sim;
  link::CommandLink link;
  RecordingDisplay display;
  ProgramSettings settings;
};

std::vector<std::string> successful_channel(unsigned board) {
  const std::string n = std::to_string(board + 1);
  const std::string row = std::to_string(board);
  return {"pane 0 Programming CHANNEL " + n + " BOARD...",
          "label " + row + " Updating...",
          "progress " + row + " 50",
          "progress " + row + " 100",
          "progress " + row + " 100",
          "label " + row + " DONE!",
          "pane 1 TTD t sec",
          "pane 0 CHANNEL " + n + " BOARD Programmed Succesfully"};
}

std::vector<std::string> cleared_rows() {
  std::vector<std::string> events;
  for (unsigned board = 0; board < 5; ++board) {
    events.push_back("progress " + std::to_string(board) + " 0");
    events.push_back("label " + std::to_string(board) + " ");
  }
  return events;
}

const std::vector<std::string> main_board_start{"pane 0 Programming MAIN BOARD...", "progress 4 1",
                                                "label 4 Updating..."};

TEST(ProgramCommand, ASuccessfulRunShowsEveryStepInOrder) {
  Update update(40);
  const ProgramReport report = update.run();
  EXPECT_TRUE(report.all_programmed());

  std::vector<std::string> expected = cleared_rows();
  for (unsigned board = 0; board < 4; ++board) {
    const std::vector<std::string> steps = successful_channel(board);
    expected.insert(expected.end(), steps.begin(), steps.end());
  }
  expected.insert(expected.end(), main_board_start.begin(), main_board_start.end());
  for (const char* step : {"progress 4 51", "progress 4 102", "label 4 DONE!", "pane 1 TTD t sec",
                           "pane 0 MAIN BOARD Programmed Succesfully",
                           "box Program|Code Download Successful|information"}) {
    expected.push_back(step);
  }
  EXPECT_EQ(update.events(), expected);
  for (unsigned board = 0; board < 4; ++board) {
    EXPECT_EQ(update.sim.channel_image(board), update.channel_image) << board;
  }
  EXPECT_EQ(update.sim.boot_report().image, update.main_image);

  // A second run starts from empty rows again.
  update.display.clear();
  update.run();
  const std::vector<std::string> again = update.events();
  const std::vector<std::string> cleared = cleared_rows();
  ASSERT_GE(again.size(), cleared.size());
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 10), cleared);
}

TEST(ProgramCommand, ASilentBoardTimesOutAndTheNextFollowsASecondLater) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::data, 1u, 1, std::nullopt});
  Update update(41, faults);
  const ProgramReport report = update.run();
  EXPECT_EQ(report.channels, (std::array<unsigned, 4>{0, 10, 0, 0}));
  EXPECT_EQ(report.main, netboot::BootResult::ok);

  const std::vector<std::string> events = update.events();
  const auto timeout = std::find(events.begin(), events.end(), "label 1 BRD_TIMEOUT");
  ASSERT_NE(timeout, events.end());
  EXPECT_EQ(*(timeout - 1), "progress 1 50");  // the bar keeps its last position
  EXPECT_EQ(*(timeout + 1), "pane 1 TTD t sec");
  EXPECT_EQ(*(timeout + 2), "pane 0 Programming CHANNEL 3 BOARD...");
  EXPECT_EQ(
      std::count(events.begin(), events.end(), "pane 0 CHANNEL 2 BOARD Programmed Succesfully"), 0);
  const auto times = update.display.times();
  const auto at = [&](auto it) { return times[static_cast<std::size_t>(it - events.begin())]; };
  EXPECT_GE(at(timeout + 2) - at(timeout), 1000ms);
  // The time shown is the board's own: the full 3 s wait for the reply.
  const std::string shown =
      update.display.events()[static_cast<std::size_t>(timeout + 1 - events.begin())];
  EXPECT_TRUE(shown.starts_with("pane 1 TTD 003.")) << shown;
}

TEST(ProgramCommand, EveryChannelBoardFailingStillEndsInTheSuccessBox) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::start, std::nullopt, 0, std::uint8_t{1}});
  Update update(42, faults);
  const ProgramReport report = update.run();
  EXPECT_EQ(report.channels, (std::array<unsigned, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(report.all_programmed());
  const std::vector<std::string> events = update.events();
  for (unsigned board = 0; board < 4; ++board) {
    EXPECT_NE(
        std::find(events.begin(), events.end(), "label " + std::to_string(board) + " ERR_PGM02"),
        events.end());
  }
  EXPECT_EQ(events.back(), "box Program|Code Download Successful|information");
  EXPECT_EQ(events[events.size() - 2], "pane 0 MAIN BOARD Programmed Succesfully");
}

TEST(ProgramCommand, AFailedMainBoardShowsErrorAndNoBox) {
  Update update(43);
  update.display.type(control::local_ip_field, "10.254.254.254");  // no interface holds it
  const ProgramReport report = update.run();
  EXPECT_NE(report.main, netboot::BootResult::ok);
  const std::vector<std::string> events = update.events();
  const std::vector<std::string> tail(events.end() - 5, events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "pane 0 Programming MAIN BOARD...", "progress 4 1", "label 4 Updating...",
                      "box Error|Check host IP Address!\n|error|unowned", "label 4 ERROR"}));
}

TEST(ProgramCommand, AnInvalidMacIsWarnedAboutAndTheRunGoesOn) {
  Update update(44);
  update.display.type(control::mac_field, "00-00-00-00-00-00");
  update.settings.pause_after_board = 0ms;
  const ProgramReport report = update.run();
  EXPECT_EQ(update.display.messages().front(), "Error|Invalid MAC Address|error");
  EXPECT_EQ(report.channels, (std::array<unsigned, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(report.main_attempted);
}

}  // namespace
}  // namespace vexa::commands
