// A fleet unit's reason is built from the run's typed report: the status each channel board
// ended with, how the main board's boot ended, the stage the update stopped at. Nothing a front
// end showed is read back; a boot's end is told in the words of the box it shows, so a box and a
// record cannot come to say different things.

#include "commands/fleet_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace vexa::commands {
namespace {

using link::DownloadResult;
using netboot::BootEnd;
using netboot::BootResult;

UpdateReport programmed() {
  UpdateReport report;
  report.stage = UpdateStage::programmed;
  for (BoardRun& board : report.program.boards) {
    board.attempted = true;
    board.status = "DONE!";
  }
  report.program.main = {BootResult::ok, BootEnd::last_ack, 0, {}};
  return report;
}

UpdateReport channel_failed(unsigned board, DownloadResult result, std::string status) {
  UpdateReport report = programmed();
  report.program.channels[board] = result;
  report.program.boards[board].status = std::move(status);
  return report;
}

UpdateReport main_failed(BootResult result, BootEnd end) {
  UpdateReport report = programmed();
  report.program.main = {result, end, 0, "what the boot server saw"};
  report.program.boards[main_board].status = "ERROR";
  return report;
}

// Stopped during the pause after channel board 2: boards 3, 4 and the main board never began.
UpdateReport stopped_after_board_two() {
  UpdateReport report = channel_failed(1, DownloadResult::refused, "ERR_DNLD103");
  for (unsigned board = 2; board < board_count; ++board)
    report.program.boards[board] = {};
  report.program.stopped = true;
  return report;
}

struct ReasonCase {
  const char* title;
  UpdateReport report;
  std::string reason;
};

TEST(FleetReason, ComesFromTheTypedReport) {
  UpdateReport no_device;
  no_device.stage = UpdateStage::no_device;
  UpdateReport two_boards = channel_failed(0, DownloadResult::start_refused, "ERR_PGM02");
  two_boards.program.channels[3] = DownloadResult::no_reply;
  two_boards.program.boards[3].status = "BRD_TIMEOUT";
  const ReasonCase cases[] = {
      {"done", programmed(), ""},
      {"no device", no_device,
       "no answer on the command link of 192.168.1.11: ERR_PGM00 : No Device Found"},
      {"two channel boards", two_boards,
       "channel board 1: ERR_PGM02 (result 1); channel board 4: BRD_TIMEOUT (result 10); the "
       "device stopped answering on the command link from channel board 4 on"},
      {"main board silent", main_failed(BootResult::stopped, BootEnd::fell_silent),
       "main board: The main board stopped answering. (result 6)"},
      {"no boot loader", main_failed(BootResult::no_boot_loader, BootEnd::gave_up),
       "main board: Check the MAC Address of the device! (result 5); no BOOTP request came from "
       "MAC 12-34-56-78-9A-BC"},
      {"an end with no words of its own",
       main_failed(BootResult::file_failed, BootEnd::image_short),
       "main board: boot failed (result 1)"},
      {"stopped", stopped_after_board_two(),
       "channel board 2: ERR_DNLD103 (result 4); stopped before the update ended; not updated, as "
       "the run was stopped: channel boards 3 and 4 and the main board"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.title);
    ProgramRequest request;
    request.mac = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    request.device = Ipv4Address(192, 168, 1, 11);
    EXPECT_EQ(unit_reason(c.report, request), c.reason);
  }
}

TEST(FleetReason, SaysABootsEndInTheWordsOfItsBox) {
  // The record's words are the box's, without the line feed that ends some box texts: a record
  // is one line.
  const std::optional<Box> box = boot_end_box(BootEnd::fell_silent);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "The main board stopped answering.\n");
  EXPECT_EQ(boot_end_reason(BootEnd::fell_silent), "The main board stopped answering.");
}

TEST(FleetReason, EveryBootEndKeepsItsWords) {
  const std::pair<BootEnd, std::string_view> cases[] = {
      {BootEnd::gave_up, "Check the MAC Address of the device!"},
      {BootEnd::fell_silent, "The main board stopped answering."},
      {BootEnd::image_unreadable, "File not found!"},
      {BootEnd::image_too_big, "Image file is larger than 4 GiB!"},
      {BootEnd::no_memory, "Cannot allocate memory for file"},
      {BootEnd::sockets_failed, "Check host IP Address!"},
      {BootEnd::running, "boot failed"},
      {BootEnd::last_ack, "boot failed"},
      {BootEnd::stopped, "boot failed"},
      {BootEnd::image_short, "boot failed"},
      {BootEnd::no_socket_library, "boot failed"},
  };
  for (const auto& [end, words] : cases) {
    SCOPED_TRACE(words);
    EXPECT_EQ(boot_end_reason(end), words);
    const std::optional<Box> box = boot_end_box(end);
    EXPECT_EQ(box.has_value(), words != "boot failed");
    if (box) {
      EXPECT_EQ(box->text.substr(0, words.size()), words);
    }
  }
}

}  // namespace
}  // namespace vexa::commands
