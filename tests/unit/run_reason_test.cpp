// The reasons behind a run's boxes come from what the typed report observed: a command link that
// fell silent, a boot loader that never asked or asked under another MAC, the host's own link
// failing, a main board left in its boot loader. Each row is a run as it ended.

#include "commands/run_reason.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/recover_hint.h"

namespace vexa::commands::run_reason_test {
namespace {

using link::DownloadResult;
using netboot::BootEnd;
using netboot::BootResult;

constexpr MacAddress typed_mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};
constexpr MacAddress other_mac{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
// The run was asked for the working folder's image; what it read, and names, is its snapshot's.
const std::filesystem::path asked_image = "VEXAmain.bin";
// Differs from asked_image on purpose: a reason that took the path from the request would not
// match. Making a path absolute needs no such file to exist.
const std::filesystem::path read_image = std::filesystem::absolute("big/VEXAmain_1M.bin");
const Ipv4Address board_address{192, 168, 1, 201};
const Ipv4Address host_address{192, 168, 1, 2};

// Leaves the choice of boards at the request's default, as the rows below vary only the report.
ProgramRequest program_request() {
  ProgramRequest request;
  request.mac = typed_mac;
  request.device = board_address;
  request.local = host_address;
  request.main_image = asked_image;
  return request;
}

// The advice names the run's board, addresses and the image it read (recover_hint_test.cpp
// checks the command's words).
const std::string in_boot_loader =
    "the main board is in its boot loader without a complete image; run `" +
    recover_command({typed_mac, read_image, board_address, host_address}) + "`";

// What the pre-flight warned it could not judge, and the reasons naming each rule.
std::vector<FirewallFinding> unjudged_rules() {
  // A reason quotes the rule's name and the cause it could not be judged, the first and last
  // fields, but not the port text between them. The two rules are expected in this order, one
  // reason each.
  return {{"inet filter input (handle 4)", {"UDP 67 (BOOTP)"}, "jumps to chain lab"},
          {"ip filter input (handle 9)", {"UDP 67 (BOOTP)"}, "the named set @allowed"}};
}
const std::string jump_dropped =
    "the firewall rule inet filter input (handle 4) that the pre-flight could not judge (jumps to "
    "chain lab) may have dropped the BOOTP request";
const std::string set_dropped =
    "the firewall rule ip filter input (handle 9) that the pre-flight could not judge (the named "
    "set @allowed) may have dropped the BOOTP request";

// The good run from which the other reports are made. The channel results keep their initial
// value, which counts as programmed, and every reply count stays as created until a row sets it.
ProgramReport done() {
  ProgramReport report;
  for (BoardRun& board : report.boards) {
    board.attempted = true;
    board.status = "DONE!";
  }
  report.main = {BootResult::ok, BootEnd::last_ack, 0, {}};
  report.main_image = {read_image, 1000000, std::string(64, 'a')};
  return report;
}

// Counts boards from zero, so silent_from(2) starts at channel board 3. The loop ends before the
// main board, whose good ending from done() stays unless a row replaces it.
ProgramReport silent_from(unsigned first_board) {
  ProgramReport report = done();
  for (unsigned board = first_board; board < channel_board_count; ++board)
    report.channels[board] = DownloadResult::no_reply;
  return report;
}

// The channel boards stay good, so the reasons in such a row come from the main board or from the
// run as a whole.
ProgramReport main_ended(BootResult result, BootEnd end) {
  ProgramReport report = done();
  report.main = {result, end, 0, {}};
  return report;
}

// Works on its own copy. The change is a plain function pointer, so the lambdas in the rows cannot
// capture anything.
ProgramReport with(ProgramReport report, void (*change)(ProgramReport&)) {
  change(report);
  return report;
}

struct ReasonRow {
  const char* title;
  ProgramReport report;
  // The reasons in the order they are told; an empty list means that the run gives none.
  std::vector<std::string> reasons;
};

// Each row compares the whole list, so a missing, extra or reordered reason fails. Where several
// apply, channel board reasons come before those of the main board, and a lost link on this host
// comes before the advice to run recover.
TEST(RunReason, TellsTheObservedCauses) {
  const ReasonRow rows[] = {
      {"every board programmed", done(), {}},
      {"a channel board refused: its status says it all",
       with(done(), [](ProgramReport& r) { r.channels[1] = DownloadResult::refused; }),
       {}},
      {"silent from channel board 1, then nobody asked",
       with(silent_from(0),
            [](ProgramReport& r) {
              // Needed because silent_from leaves the main board programmed, which would not fit a
              // device that stopped answering at the first board.
              r.main = {BootResult::no_boot_loader, BootEnd::gave_up, 0, {}};
            }),
       {"the device stopped answering on the command link from channel board 1 on",
        "no BOOTP request came from MAC 00-1A-B6-00-00-01"}},
      {"a silence that ended is no silence of the device, but lost frames",
       with(done(),
            [](ProgramReport& r) {
              // Boards 1 and 2 time out but 3 and 4 answer again, so no lasting silence is
              // reported; each time-out gets its own reason, followed by one on frames lost over
              // the whole run.
              r.channels[0] = DownloadResult::no_reply;
              r.boards[0].place = {link::ChannelCommand::data, 5, 50, 5};
              // The link was checked and no fault is recorded, which yields the words that this
              // host's link stayed up. The next row leaves this unset, and its time-out says
              // nothing about the link.
              r.boards[0].link_checked = true;
              r.channels[1] = DownloadResult::no_reply;
              // A recorded fault replaces those words with the interface and what happened to it.
              // The board's place is left as created, hence the start command and 0 replies.
              r.boards[1].link_lost = {netboot::LocalLinkFault::no_carrier, "eth0"};
              r.boards[1].link_checked = true;
              // These counts make up the total in the last reason: 5 + 0 + 53 + 53 = 111 replies,
              // plus the 2 commands that got none, is 113.
              r.boards[2].place.replies = 53;
              r.boards[3].place.replies = 53;
            }),
       {"channel board 1 timed out waiting for the reply to data command 5 of 50, after 5 "
        "replies; this host's link stayed up",
        "channel board 2 timed out waiting for the reply to the start command, after 0 replies; "
        "eth0 lost its carrier meanwhile (a cable out, or the other end off)",
        "2 of the 113 commands sent to the channel boards got no reply: frames are being lost "
        "between this host and the device (cable, switch or a busy network)"}},
      {"answered until a time-out in board 1, silent from board 2 on",
       with(silent_from(0),
            [](ProgramReport& r) {
              // All four channel boards ended with no_reply, but the 21 replies show that board 1
              // was still being answered. It gets its own time-out, and the lasting silence is
              // told from board 2.
              r.boards[0].place = {link::ChannelCommand::data, 20, 50, 21};
            }),
       {"channel board 1 timed out waiting for the reply to data command 20 of 50, after 21 "
        "replies",
        "the device stopped answering on the command link from channel board 2 on"}},
      {"silent from channel board 3 until the operator stopped during board 4",
       with(silent_from(2),
            [](ProgramReport& r) {
              // Stopped with no place recorded, so board 4 is listed as not updated; the row
              // below, with a place inside the data, instead gets the warning about incomplete
              // firmware.
              r.channels[3] = DownloadResult::stopped;
              // Clears the attempted mark and the status. The boot result in r.main still says ok,
              // so the main board is listed as not updated because of this entry.
              r.boards[main_board] = {};
              r.stopped = true;
            }),
       {"the device stopped answering on the command link from channel board 3 on",
        "not updated, as the run was stopped: channel board 4 and the main board"}},
      {"stopped in the middle of channel board 2",
       with(done(),
            [](ProgramReport& r) {
              r.channels[1] = DownloadResult::stopped;
              // The stop came before data command 30, part way through the load, so the board is
              // named apart from those that were never begun.
              r.boards[1].place = {link::ChannelCommand::data, 30, 50, 31};
              r.boards[2] = r.boards[3] = r.boards[main_board] = {};
              r.stopped = true;
            }),
       {"channel board 2 was stopped before data command 30 of 50: it has no complete firmware "
        "until it is loaded again",
        "not updated, as the run was stopped: channel boards 3 and 4 and the main board"}},
      {"another boot loader asked",
       with(main_ended(BootResult::no_boot_loader, BootEnd::gave_up),
            [](ProgramReport& r) { r.main.other_boot_loader = other_mac; }),
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01",
        "a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?"}},
      {"the carrier went during the wait",
       with(main_ended(BootResult::no_boot_loader, BootEnd::gave_up),
            [](ProgramReport& r) {
              // The request was never answered, so the lost carrier is added after the missing
              // request and does not replace it.
              r.main.local_link_lost = {netboot::LocalLinkFault::no_carrier, "eth0"};
            }),
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01",
        "eth0 lost its carrier during the boot (a cable out, or the other end off)"}},
      {"the address went during the transfer",
       with(main_ended(BootResult::stopped, BootEnd::fell_silent),
            [](ProgramReport& r) {
              r.main.local_link_lost = {netboot::LocalLinkFault::address_gone, "eth0"};
              // An answered request rules out the reason that none came; the boot loader was
              // reached and the transfer broke off, so the recover command follows the link fault.
              r.main.bootp_answered = true;
            }),
       {"this host's address left eth0 during the boot", in_boot_loader}},
      {"stopped once the BOOTP reply was sent",
       with(main_ended(BootResult::stopped, BootEnd::stopped),
            [](ProgramReport& r) {
              // This mark alone separates a stop that leaves the board in its boot loader from the
              // last row, where the stop came earlier and the firmware is as it was.
              r.main.bootp_answered = true;
              r.stopped = true;
            }),
       {in_boot_loader}},
      {"nobody asked, behind a firewall rule the pre-flight could not judge",
       with(main_ended(BootResult::no_boot_loader, BootEnd::gave_up),
            [](ProgramReport& r) { r.unjudged_bootp_rules = unjudged_rules(); }),
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01", jump_dropped, set_dropped}},
      {"a rule not judged is not blamed for a boot that heard the request",
       with(main_ended(BootResult::stopped, BootEnd::fell_silent),
            [](ProgramReport& r) {
              r.unjudged_bootp_rules = unjudged_rules();
              // Since the request got through, the firewall rules recorded above cannot have
              // dropped it, and neither is mentioned.
              r.main.bootp_answered = true;
            }),
       {in_boot_loader}},
      {"stopped before the boot loader asked: the firmware is untouched",
       with(main_ended(BootResult::stopped, BootEnd::stopped),
            [](ProgramReport& r) { r.stopped = true; }),
       {"the main board was stopped before its boot loader asked: its firmware is as it was"}},
  };
  for (const ReasonRow& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(run_reasons(row.report, program_request()), row.reasons);
  }
}

// The report holds a failed boot that would give a reason, so the empty result for the first two
// stages shows that the stage is checked before the program report is looked at.
TEST(RunReason, AnUpdateThatNeverProgrammedHasNone) {
  UpdateReport report;
  report.program = main_ended(BootResult::no_boot_loader, BootEnd::gave_up);
  for (const UpdateStage stage : {UpdateStage::preflight_failed, UpdateStage::no_device}) {
    report.stage = stage;
    EXPECT_TRUE(update_reasons(report, program_request()).empty());
  }
  // The same report with nothing but the stage changed now gives its reason; a single one is
  // joined without anything added around it.
  report.stage = UpdateStage::programmed;
  EXPECT_EQ(joined_reasons(update_reasons(report, program_request())),
            "no BOOTP request came from MAC 00-1A-B6-00-00-01");
}

}  // namespace
}  // namespace vexa::commands::run_reason_test

namespace vexa::commands::run_reason_test {
namespace {

// Marks the report as served, the stage from which the boot's outcome is turned into reasons, and
// records the image read, which the recover command must name in place of the one asked for.
RecoverReport recovered(netboot::BootReport boot) {
  RecoverReport report;
  report.stage = RecoverStage::served;
  report.boot = std::move(boot);
  report.main_image = {read_image, 1000000, std::string(64, 'a')};
  return report;
}

// Recover words the wait it gave the boot loader, and after a boot it began and could not end,
// says to run it again.
TEST(RunReason, RecoverTellsTheWaitAndToRunItAgain) {
  netboot::BootReport cut_short{BootResult::stopped, BootEnd::fell_silent, 0, {}};
  // Set before elsewhere is copied from this report below, so that both rows end with the advice
  // to run recover again.
  cut_short.bootp_answered = true;
  netboot::BootReport other{BootResult::no_boot_loader, BootEnd::gave_up, 0, {}};
  other.other_boot_loader = other_mac;
  RecoverReport behind_firewall = recovered({BootResult::no_boot_loader, BootEnd::gave_up, 0, {}});
  behind_firewall.unjudged_bootp_rules = unjudged_rules();
  netboot::BootReport elsewhere = cut_short;
  // An address other than the board's 192.168.1.201. It adds a reason ahead of the recover advice,
  // because running the same command again would not help while --device-ip is wrong.
  elsewhere.foreign_read_request = Ipv4Address{192, 168, 1, 7};
  const struct {
    const char* title;
    // The pre-flight row passes a report as created, never marked as served, and expects no
    // reasons from it.
    RecoverReport report;
    std::vector<std::string> reasons;
  } rows[] = {
      {"served", recovered({BootResult::ok, BootEnd::last_ack, 0, {}}), {}},
      {"pre-flight", RecoverReport{}, {}},
      {"never asked",
       recovered({BootResult::no_boot_loader, BootEnd::gave_up, 0, {}}),
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01 within 300 s: is the board powered and "
        "on this network?"}},
      {"another MAC asked",
       recovered(other),
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01 within 300 s: is the board powered and "
        "on this network?",
        "a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?"}},
      {"never asked, behind a firewall rule the pre-flight could not judge",
       behind_firewall,
       {"no BOOTP request came from MAC 00-1A-B6-00-00-01 within 300 s: is the board powered and "
        "on this network?",
        jump_dropped, set_dropped}},
      {"cut short again", recovered(cut_short), {in_boot_loader + " again"}},
      {"read from another address",
       recovered(elsewhere),
       {"read request from 192.168.1.7 ignored: is --device-ip right?", in_boot_loader + " again"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // The expected texts say 300 s, so they hold only while default_recover_wait is that long. The
    // image given is the one asked for, while the advice must name the one in the report.
    const RecoverRequest request{typed_mac, board_address, host_address, asked_image,
                                 default_recover_wait};
    EXPECT_EQ(recover_reasons(row.report, request), row.reasons);
  }
}

}  // namespace
}  // namespace vexa::commands::run_reason_test
