// After a run that programmed some of its boards, the last reason is the `program` command that
// updates only the boards left: it names them, the run's MAC and addresses, the images those
// boards need (absolute, quoted for the shell) and a boot time-out that was not the default, so
// it runs as it stands when copied.

#include "commands/redo_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "commands/recover_hint.h"
#include "commands/run_reason.h"

namespace vexa::commands::redo_hint_test {
namespace {

using namespace std::chrono_literals;
using link::DownloadResult;
using netboot::BootEnd;
using netboot::BootResult;

// program_with spells out this MAC and both addresses as text, so a change to any of these three
// constants needs the same change there.
constexpr MacAddress redo_mac{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const Ipv4Address redo_device{192, 168, 1, 201};
const Ipv4Address redo_local{192, 168, 1, 1};

// The result is dereferenced without a check, so pass only lists that read_board_list accepts.
BoardSelection boards(std::string_view list) {
  return *read_board_list(list).boards;
}

// Nothing is put between the local address and the tail, so a tail must bring its own leading
// space.
std::string program_with(std::string_view list, std::string_view tail) {
  return "vexa-update-cli program --boards " + std::string(list) +
         " --mac 12-34-56-78-9A-BC --device-ip 192.168.1.201 --local-ip 192.168.1.1" +
         std::string(tail);
}

// Both images are given in each row, so the expected text shows which of them the boards call for:
// channel boards alone leave out --main, and the main board alone leaves out --channel. The
// time-out follows the main board too: "1,3" with 5 s gets no --boot-timeout, while "main" with 5
// s does.
TEST(RedoHint, NamesWhatTheBoardsLeftNeed) {
#ifdef _WIN32
  const std::filesystem::path main = "C:\\fw\\VEXAmain.bin";
  // Only the channel path holds a space, so a command with both images shows that each word is
  // quoted on its own need and not because its neighbour is.
  const std::filesystem::path channel = "C:\\new fw\\VEXAchan.bin";
  const std::string main_word = "C:\\fw\\VEXAmain.bin";
  const std::string channel_word = "\"C:\\new fw\\VEXAchan.bin\"";
#else
  const std::filesystem::path main = "/srv/fw/VEXAmain.bin";
  const std::filesystem::path channel = "/srv/new fw/VEXAchan.bin";
  const std::string main_word = "/srv/fw/VEXAmain.bin";
  const std::string channel_word = "'/srv/new fw/VEXAchan.bin'";
#endif
  const struct {
    const char* list;
    // Held in milliseconds but printed in seconds without trailing zeros: 5 s becomes 5, 2500 ms
    // becomes 2.5 and 1250 ms becomes 1.25. At 30 s the option is left out.
    std::chrono::milliseconds limit;
    std::string command;
  } rows[] = {
      {"2", 30s, program_with("2", " --channel " + channel_word)},
      {"1,3", 5s, program_with("1,3", " --channel " + channel_word)},
      {"main", 30s, program_with("main", " --main " + main_word)},
      {"main", 5s, program_with("main", " --main " + main_word + " --boot-timeout 5")},
      {"main", 2500ms, program_with("main", " --main " + main_word + " --boot-timeout 2.5")},
      {"4,main", 1250ms,
       program_with("4,main", " --main " + main_word + " --channel " + channel_word +
                                  " --boot-timeout 1.25")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    EXPECT_EQ(redo_command(
                  {boards(row.list), redo_mac, redo_device, redo_local, main, channel, row.limit}),
              row.command);
  }
}

// The scan keeps bare names; the command names the files in the folder the run read them from.
TEST(RedoHint, MakesBareNamesAbsolute) {
  const RedoHint hint{boards("2,main"), redo_mac,       redo_device, redo_local,
                      "VEXAmain.bin",   "VEXAchan.bin", 30s};
  // The absolute path depends on the folder the test is run from, so the expected words are built
  // with image_word and not written as literals.
  EXPECT_EQ(redo_command(hint),
            program_with("2,main", " --main " + image_word("VEXAmain.bin") + " --channel " +
                                       image_word("VEXAchan.bin")));
}

// The image paths reach both the reason and the expected command through this request, so their
// form need not suit the platform the test runs on.
ProgramRequest redo_request(std::string_view list) {
  ProgramRequest request;
  request.mac = redo_mac;
  request.device = redo_device;
  request.local = redo_local;
  request.main_image = "/srv/fw/VEXAmain.bin";
  request.channel_image = "/srv/fw/VEXAchan.bin";
  request.boards = boards(list);
  return request;
}

// A run of `list` in which every board was programmed, before `change` spoils some of it.
ProgramReport redo_run(std::string_view list, void (*change)(ProgramReport&)) {
  ProgramReport report;
  // The channel results are left as the report is created, which counts as programmed: the first
  // row of the test below changes nothing and expects no redo.
  report.chosen = boards(list);
  for (unsigned board = 0; board < board_count; ++board)
    report.boards[board].attempted = report.chosen.includes(board);
  report.main = {BootResult::ok, BootEnd::last_ack, 0, {}};
  // Runs last, so a row can overwrite anything set above, including the attempted marks and the
  // main board's good ending.
  change(report);
  return report;
}

TEST(RedoHint, ComesAfterARunThatDidSomeOfItsBoards) {
  const struct {
    const char* title;
    const char* list;
    ProgramReport report;
    // Each row names the boards as the operator would type them, while the lambdas use indexes
    // from zero: channels[1] is channel board 2.
    std::optional<std::string> boards_left;  // none: no redo reason
  } rows[] = {
      {"every board programmed", "1,2,3,4,main", redo_run("1,2,3,4,main", [](ProgramReport&) {}),
       std::nullopt},
      {"channel board 2 refused", "1,2,3,4,main",
       redo_run("1,2,3,4,main",
                [](ProgramReport& r) { r.channels[1] = DownloadResult::start_refused; }),
       "2"},
      {"channel boards 2 and 4 silent, the main board nobody asked for", "1,2,3,4,main",
       redo_run("1,2,3,4,main",
                [](ProgramReport& r) {
                  r.channels[1] = r.channels[3] = DownloadResult::no_reply;
                  // No boot loader was heard and bootp_answered stays unset, so the main board
                  // remains one for program and is listed.
                  r.main = {BootResult::no_boot_loader, BootEnd::gave_up, 0, {}};
                }),
       "2,4,main"},
      {"stopped during channel board 3: it and the boards after it", "1,2,3,4,main",
       redo_run("1,2,3,4,main",
                [](ProgramReport& r) {
                  r.channels[2] = DownloadResult::stopped;
                  // The results of these two boards still look good, so the attempted mark has to
                  // be consulted as well; by results alone only board 3 would be left.
                  r.boards[3].attempted = r.boards[main_board].attempted = false;
                  r.stopped = true;
                }),
       "3,4,main"},
      {"a main board left in its boot loader is recover's, not program's", "1,2,3,4,main",
       redo_run("1,2,3,4,main",
                [](ProgramReport& r) {
                  r.channels[0] = DownloadResult::start_refused;
                  r.main = {BootResult::stopped, BootEnd::fell_silent, 0, {}};
                  // An answered BOOTP request followed by a boot that did not finish takes the
                  // main board out of the redo list, leaving just channel board 1.
                  r.main.bootp_answered = true;
                }),
       "1"},
      {"only the main board failed, in its boot loader", "1,2,3,4,main",
       redo_run("1,2,3,4,main",
                [](ProgramReport& r) {
                  r.main = {BootResult::stopped, BootEnd::fell_silent, 0, {}};
                  // With the main board taken out nothing is left to redo, so there is no reason
                  // at all, and not a command with an empty board list.
                  r.main.bootp_answered = true;
                }),
       std::nullopt},
      {"nothing programmed: the same run again, no redo", "2,3",
       redo_run("2,3",
                [](ProgramReport& r) { r.channels[1] = r.channels[2] = DownloadResult::no_reply; }),
       std::nullopt},
      {"a run of some boards: only those of it left", "2,3,main",
       redo_run("2,3,main", [](ProgramReport& r) { r.channels[2] = DownloadResult::refused; }),
       "3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const ProgramRequest request = redo_request(row.list);
    const std::optional<std::string> reason = redo_reason(row.report, request, 30s);
    if (!row.boards_left) {
      EXPECT_EQ(reason, std::nullopt);
      continue;
    }
    // The limit is left out here, so RedoHint's own default applies; the comparison needs that
    // default to print the same command as the 30 s passed to redo_reason.
    const RedoHint hint{
        boards(*row.boards_left), redo_mac, redo_device, redo_local, request.main_image,
        request.channel_image};
    EXPECT_EQ(reason, "redo only the boards that failed: run `" + redo_command(hint) + "`");
  }
}

}  // namespace
}  // namespace vexa::commands::redo_hint_test
