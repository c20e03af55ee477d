// The Program command against the simulated device on loopback, watched through a recorder of
// its events. Each test has a block of its own (see test_network.h). The command is given a fake
// clock: its one-second pauses cost no real time, and the times it shows are exact.

#include "commands/program_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "sim/sim_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::commands::program_command_test {
namespace {

using namespace std::chrono_literals;
using link::DownloadResult;
using vexa::testing::FakeClock;
using vexa::testing::pattern;
using vexa::testing::RecordingEvents;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::test_port;
using vexa::testing::TestNet;
using vexa::testing::write_file;

// This file's blocks, one per test.
enum Block : unsigned {
  successful_run,
  silent_board,
  failing_channel_boards,
  failing_main_board,
  invalid_mac,
  stop_in_pause,
  chosen_channel_board,
  chosen_main_board,
  chosen_channel_boards,
};

struct Update {
  explicit Update(unsigned block, sim::LinkFaults faults = {})
      : net(test_net(Suite::program_command, block)),
        folder(std::filesystem::temp_directory_path() /
               ("vexa-program-" + std::to_string(getpid()) + "-" + std::to_string(block))),
        channel_image(pattern(120, 1)),
        main_image(pattern(1000, 2)),
        display(clock),
        sim([&] {
          sim::SimOptions options = vexa::testing::sim_options(net);
          options.link_faults = std::move(faults);
          return options;
        }()),
        link([](std::string_view) {}, test_port(link::device_port)) {
    std::filesystem::create_directories(folder);
    request.mac = net.mac();
    request.device = net.device();
    request.local = net.host();
    request.channel_image = folder / "VEXAchan.bin";
    request.main_image = folder / "VEXAmain.bin";
    write_file(request.channel_image, channel_image);
    write_file(request.main_image, main_image);
    settings.boot_ports = vexa::testing::boot_server_ports();
    settings.clock = &clock;
    EXPECT_FALSE(sim.start());
    EXPECT_EQ(link.open(), link::LinkOpenResult::ok);
  }
  ~Update() { std::filesystem::remove_all(folder); }

  ProgramReport run(const StopRequest* stop = nullptr) {
    return run_program(request, display, link, settings, stop);
  }

  TestNet net;
  std::filesystem::path folder;
  std::vector<std::uint8_t> channel_image;
  std::vector<std::uint8_t> main_image;
  FakeClock clock;
  RecordingEvents display;
  sim::SimDevice sim;
  link::CommandLink link;
  ProgramRequest request;
  ProgramSettings settings;
};

const std::vector<std::chrono::milliseconds> a_pause_after_each_channel_board(4, 1000ms);

std::vector<std::string> successful_channel(unsigned board) {
  const std::string n = std::to_string(board + 1);
  const std::string row = std::to_string(board);
  return {"pane 0 Programming CHANNEL " + n + " BOARD...",
          "label " + row + " Updating...",
          "progress " + row + " 50",
          "progress " + row + " 100",
          "label " + row + " DONE!",
          "pane 1 TTD 000.000 sec",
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
  Update update(successful_run);
  const ProgramReport report = update.run();
  EXPECT_TRUE(report.all_programmed());

  std::vector<std::string> expected = cleared_rows();
  for (unsigned board = 0; board < 4; ++board) {
    const std::vector<std::string> steps = successful_channel(board);
    expected.insert(expected.end(), steps.begin(), steps.end());
  }
  expected.insert(expected.end(), main_board_start.begin(), main_board_start.end());
  for (const char* step : {"progress 4 51", "progress 4 102", "label 4 DONE!",
                           "pane 1 TTD 000.000 sec", "pane 0 MAIN BOARD Programmed Succesfully",
                           "box Program|Code Download Successful|information"}) {
    expected.push_back(step);
  }
  EXPECT_EQ(update.display.events(), expected);
  for (unsigned board = 0; board < 4; ++board) {
    EXPECT_EQ(update.sim.channel_image(board), update.channel_image) << board;
  }
  EXPECT_EQ(update.sim.boot_report().image, update.main_image);
  // The fourth board's pause comes too, before the main board.
  EXPECT_EQ(update.clock.pauses(), a_pause_after_each_channel_board);

  // A second run starts from empty rows again.
  update.display.clear();
  update.run();
  const std::vector<std::string> again = update.display.events();
  const std::vector<std::string> cleared = cleared_rows();
  ASSERT_GE(again.size(), cleared.size());
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 10), cleared);
}

TEST(ProgramCommand, ASilentBoardTimesOutAndTheNextFollowsASecondLater) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::data, 1u, 1, std::nullopt});
  Update update(silent_board, faults);
  // The silent board costs the link's own window in real time, shortened here; on the command's
  // clock it costs the protocol's three seconds.
  update.link.set_receive_timeout_for_testing(500ms);
  update.display.when("label 1 Updating...", [&] { update.clock.advance(link::receive_timeout); });
  const ProgramReport report = update.run();
  EXPECT_EQ(report.channels, (std::array{DownloadResult::ok, DownloadResult::no_reply,
                                         DownloadResult::ok, DownloadResult::ok}));
  EXPECT_EQ(report.main.result, netboot::BootResult::ok);

  const std::vector<std::string> events = update.display.events();
  const auto timeout = std::find(events.begin(), events.end(), "label 1 BRD_TIMEOUT");
  ASSERT_NE(timeout, events.end());
  EXPECT_EQ(*(timeout - 1), "progress 1 50");  // the bar keeps its last position
  EXPECT_EQ(*(timeout + 2), "pane 0 Programming CHANNEL 3 BOARD...");
  EXPECT_EQ(
      std::count(events.begin(), events.end(), "pane 0 CHANNEL 2 BOARD Programmed Succesfully"), 0);
  const auto times = update.display.times();
  const auto at = [&](auto it) { return times[static_cast<std::size_t>(it - events.begin())]; };
  EXPECT_EQ(at(timeout + 2) - at(timeout), 1000ms);
  // The time shown is the board's own: the wait for the reply, none of the pauses.
  EXPECT_EQ(*(timeout + 1), "pane 1 TTD 003.000 sec");
  EXPECT_EQ(update.clock.pauses(), a_pause_after_each_channel_board);
}

TEST(ProgramCommand, EveryChannelBoardFailingStillEndsInTheSuccessBox) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::start, std::nullopt, 0, std::uint8_t{1}});
  Update update(failing_channel_boards, faults);
  const ProgramReport report = update.run();
  EXPECT_EQ(report.channels,
            (std::array{DownloadResult::start_refused, DownloadResult::start_refused,
                        DownloadResult::start_refused, DownloadResult::start_refused}));
  EXPECT_FALSE(report.all_programmed());
  const std::vector<std::string> events = update.display.events();
  for (unsigned board = 0; board < 4; ++board) {
    EXPECT_NE(
        std::find(events.begin(), events.end(), "label " + std::to_string(board) + " ERR_PGM02"),
        events.end());
    // The end is told typed and kept in the report, whatever a front end makes of it.
    EXPECT_EQ(update.display.ends()[board], (testing::RecordedEnd{board, 1, "ERR_PGM02"}));
    EXPECT_EQ(report.boards[board].status, "ERR_PGM02");
    EXPECT_TRUE(report.boards[board].attempted);
  }
  EXPECT_EQ(update.display.ends().back(), (testing::RecordedEnd{main_board, 0, "DONE!"}));
  EXPECT_EQ(events.back(), "box Program|Code Download Successful|information");
  EXPECT_EQ(events[events.size() - 2], "pane 0 MAIN BOARD Programmed Succesfully");
}

TEST(ProgramCommand, AFailedMainBoardShowsErrorAndNoBox) {
  Update update(failing_main_board);
  update.request.local = {10, 254, 254, 254};  // no interface holds it
  const ProgramReport report = update.run();
  EXPECT_EQ(report.main.result, netboot::BootResult::bootp_socket);
  EXPECT_EQ(report.main.end, netboot::BootEnd::sockets_failed);
  const std::vector<std::string> events = update.display.events();
  const std::vector<std::string> tail(events.end() - 5, events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "pane 0 Programming MAIN BOARD...", "progress 4 1", "label 4 Updating...",
                      "box Error|Check host IP Address!\n|error|unowned", "label 4 ERROR"}));
}

TEST(ProgramCommand, AnInvalidMacIsWarnedAboutAndTheRunGoesOn) {
  Update update(invalid_mac);
  update.request.mac = {};
  const ProgramReport report = update.run();
  EXPECT_EQ(update.display.messages().front(), "Error|Invalid MAC Address|error");
  EXPECT_EQ(report.channels, (std::array{DownloadResult::ok, DownloadResult::ok, DownloadResult::ok,
                                         DownloadResult::ok}));
  EXPECT_TRUE(report.main_attempted());
}

TEST(ProgramCommand, AStopRequestDuringAPauseEndsTheRunBeforeTheNextBoard) {
  Update update(stop_in_pause);
  StopRequest stop;
  update.display.when("pane 0 CHANNEL 1 BOARD Programmed Succesfully", [&] { stop.raise(); });
  const ProgramReport report = update.run(&stop);
  EXPECT_TRUE(report.stopped);
  EXPECT_FALSE(report.main_attempted());
  EXPECT_FALSE(report.all_programmed());
  // The pause was handed the stop request, so it was cut short: the clock did not move.
  EXPECT_EQ(update.clock.pauses(), std::vector<std::chrono::milliseconds>{1000ms});
  const std::vector<Clock::time_point> times = update.display.times();
  EXPECT_EQ(times.front(), times.back());
  // Nothing more went to the device, and the rows of the boards not started stay empty.
  EXPECT_EQ(update.display.events().back(), "pane 0 CHANNEL 1 BOARD Programmed Succesfully");
  for (const sim::LinkRecord& record : update.sim.history())
    EXPECT_EQ(record.board, 0u);
  EXPECT_EQ(update.sim.boot_report().triggers, 0u);
}

// A run of some boards sends nothing to the others: no frame of a channel board left out, no boot
// trigger when the main board is, and no event for their rows, whose images are not even read.
TEST(ProgramCommand, ARunOfTheChosenBoardsLeavesTheOthersUntouched) {
  const struct {
    Block block;
    const char* list;
    std::vector<unsigned> channel_boards;  // 0-based
    bool main;
  } rows[] = {
      {chosen_channel_board, "2", {1}, false},
      {chosen_main_board, "main", {}, true},
      {chosen_channel_boards, "1,4", {0, 3}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    Update update(row.block);
    update.request.boards = *read_board_list(row.list).boards;
    // An image the run does not need is not read: here it does not exist.
    if (!row.main) update.request.main_image = update.folder / "absent-main.bin";
    if (row.channel_boards.empty()) update.request.channel_image = update.folder / "absent.bin";
    const ProgramReport report = update.run();
    EXPECT_TRUE(report.all_programmed());
    EXPECT_TRUE(report.not_programmed().empty());
    EXPECT_EQ(report.chosen, update.request.boards);

    for (unsigned board = 0; board < 4; ++board) {
      const bool chosen = std::count(row.channel_boards.begin(), row.channel_boards.end(), board);
      EXPECT_EQ(report.boards[board].attempted, chosen) << board;
      if (chosen) {
        EXPECT_EQ(update.sim.channel_image(board), update.channel_image) << board;
      } else {
        EXPECT_FALSE(update.sim.channel_image(board)) << board;
      }
    }
    for (const sim::LinkRecord& record : update.sim.history()) {
      EXPECT_EQ(std::count(row.channel_boards.begin(), row.channel_boards.end(), record.board), 1)
          << "a frame for channel board " << record.board + 1;
    }
    EXPECT_EQ(update.sim.boot_report().triggers, row.main ? 1u : 0u);
    EXPECT_EQ(report.main_attempted(), row.main);
    if (row.main) {
      EXPECT_EQ(update.sim.boot_report().image, update.main_image);
    } else {
      EXPECT_FALSE(update.sim.boot_report().image);
    }
    // The rows of the boards left out get nothing, not even the clearing at the start.
    for (const std::string& event : update.display.events()) {
      for (unsigned board = 0; board < 5; ++board) {
        if (update.request.boards.includes(board)) continue;
        const std::string row_id = " " + std::to_string(board) + " ";
        EXPECT_FALSE(event.starts_with("label" + row_id) || event.starts_with("progress" + row_id))
            << event;
      }
    }
    // A pause follows each channel board programmed, and only those.
    EXPECT_EQ(update.clock.pauses().size(), row.channel_boards.size());
  }
}

}  // namespace
}  // namespace vexa::commands::program_command_test
