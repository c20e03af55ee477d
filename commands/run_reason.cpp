#include "commands/run_reason.h"

#include <chrono>

#include "commands/recover_hint.h"
#include "commands/redo_hint.h"
#include "platform/mac_address.h"

namespace vexa::commands {
namespace {

// What became of this host's side of the link `when` ("during the boot", "meanwhile").
std::string local_link_reason(const netboot::LocalLinkLoss& loss, std::string_view when) {
  const std::string name = loss.interface_name.empty() ? "its interface" : loss.interface_name;
  switch (loss.fault) {
    case netboot::LocalLinkFault::interface_down:
      return name + " went down " + std::string(when);
    case netboot::LocalLinkFault::no_carrier:
      return name + " lost its carrier " + std::string(when) +
             " (a cable out, or the other end off)";
    case netboot::LocalLinkFault::address_gone:
      break;
  }
  return "this host's address left " + name + " " + std::string(when);
}

std::string channel_command_text(const link::DownloadPlace& place) {
  switch (place.command) {
    case link::ChannelCommand::start:
      return "the start command";
    case link::ChannelCommand::size:
      return "the size command";
    case link::ChannelCommand::data:
      return "data command " + std::to_string(place.chunk) + " of " + std::to_string(place.chunks);
    case link::ChannelCommand::reset:
      break;
  }
  return "the reset command";
}

std::string channel_board_name(unsigned board) {
  return "channel board " + std::to_string(board + 1);
}

std::string replies_text(std::uint64_t replies) {
  return std::to_string(replies) + (replies == 1 ? " reply" : " replies");
}

// A channel board whose reply did not come within the wait although it had been answering: the
// command, how far it got, and whether this host's link dropped meanwhile.
std::string channel_time_out_reason(unsigned board, const BoardRun& run) {
  std::string reason = channel_board_name(board) + " timed out waiting for the reply to " +
                       channel_command_text(run.place) + ", after " +
                       replies_text(run.place.replies);
  if (run.link_lost) return reason + "; " + local_link_reason(*run.link_lost, "meanwhile");
  if (run.link_checked) return reason + "; this host's link stayed up";
  return reason;
}

// The channel boards that timed out outside the silence the run ended in (see
// command_link_silent_from): each was answered before or after, so a frame went missing.
std::vector<unsigned> channel_time_outs(const ProgramReport& report) {
  const std::optional<unsigned> silent_from = command_link_silent_from(report);
  std::vector<unsigned> boards;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (silent_from && board >= *silent_from) break;
    if (report.boards[board].attempted &&
        report.channels[board] == link::DownloadResult::no_reply) {
      boards.push_back(board);
    }
  }
  return boards;
}

// Such time-outs as a share of the commands the channel boards were sent: more than one means
// frames are being lost, not a device gone silent.
std::optional<std::string> frame_loss_reason(const ProgramReport& report, std::size_t time_outs) {
  if (time_outs < 2) return std::nullopt;
  std::uint64_t sent = 0;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    const BoardRun& run = report.boards[board];
    if (!run.attempted) continue;
    sent += run.place.replies + (report.channels[board] == link::DownloadResult::no_reply ? 1 : 0);
  }
  return std::to_string(time_outs) + " of the " + std::to_string(sent) +
         " commands sent to the channel boards got no reply: frames are being lost between this "
         "host and the device (cable, switch or a busy network)";
}

// "1", "1 and 2", "1, 2 and 3".
std::string listed(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return list;
}

// The state a stop left the boards in: the one it caught in the middle of its download, and the
// ones it kept from being updated.
void add_stop_reasons(const ProgramReport& report, std::vector<std::string>& reasons) {
  std::vector<std::string> untouched_channels;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    const BoardRun& run = report.boards[board];
    const bool stopped = report.channels[board] == link::DownloadResult::stopped;
    if (!run.attempted ||
        (stopped && run.place.command == link::ChannelCommand::start && run.place.replies == 0)) {
      untouched_channels.push_back(std::to_string(board + 1));
    } else if (stopped) {
      reasons.push_back(channel_board_name(board) + " was stopped before " +
                        channel_command_text(run.place) +
                        ": it has no complete firmware until it is loaded again");
    }
  }
  std::string untouched;
  if (!untouched_channels.empty()) {
    untouched = (untouched_channels.size() == 1 ? "channel board " : "channel boards ") +
                listed(untouched_channels);
  }
  if (!report.main_attempted()) {
    untouched += untouched.empty() ? "the main board" : " and the main board";
  } else if (report.main.end == netboot::BootEnd::stopped && !report.main.bootp_answered) {
    reasons.push_back(
        "the main board was stopped before its boot loader asked: its firmware is "
        "as it was");
  }
  if (!untouched.empty()) reasons.push_back("not updated, as the run was stopped: " + untouched);
}

// The image a run read for its main board (its snapshot's file), or the one it was asked for when
// the report names none.
std::filesystem::path image_read(const ImageIdentity& read, const std::filesystem::path& asked) {
  return read.path.empty() ? asked : read.path;
}

// After a boot that heard no BOOTP request: the firewall rules the pre-flight warned it could not
// judge (a jump to another chain, a named set) may be what dropped it.
void add_unjudged_rules(const std::vector<FirewallFinding>& rules,
                        std::vector<std::string>& reasons) {
  for (const FirewallFinding& rule : rules) {
    reasons.push_back("the firewall rule " + rule.where + " that the pre-flight could not judge (" +
                      rule.unread + ") may have dropped the BOOTP request");
  }
}

// What a main board's failed boot showed besides a boot loader that never asked, in the order a
// reader acts on it. `recover` is the command that serves the board the same image again;
// `again` follows it ("" after Program, " again" after Recover itself).
void add_boot_reasons(const netboot::BootReport& boot, const RecoverHint& recover,
                      std::vector<std::string>& reasons, std::string_view again) {
  if (boot.other_boot_loader) {
    reasons.push_back("a boot loader with MAC " + hyphenated(*boot.other_boot_loader) +
                      " asked: is the MAC right?");
  }
  if (boot.local_link_lost) {
    reasons.push_back(local_link_reason(*boot.local_link_lost, "during the boot"));
  }
  if (boot.bootp_answered) {
    reasons.push_back(std::string(in_boot_loader_reason) + "; run `" + recover_command(recover) +
                      "`" + std::string(again));
  }
}

}  // namespace

std::optional<unsigned> command_link_silent_from(const ProgramReport& report) {
  std::optional<unsigned> first;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (!report.boards[board].attempted) break;
    switch (report.channels[board]) {
      case link::DownloadResult::no_reply:
        // A board that answered before its time-out lost a frame, or the device went silent in
        // the middle of it: its own reason tells which; the silence starts with the next board.
        if (report.boards[board].place.replies > 0) {
          first.reset();
        } else if (!first) {
          first = board;
        }
        break;
      case link::DownloadResult::stopped:
        break;  // the operator's stop says nothing of the link
      default:
        first.reset();  // answered, so any silence before it had ended
        break;
    }
  }
  return first;
}

std::vector<std::string> run_reasons(const ProgramReport& report, const ProgramRequest& request) {
  std::vector<std::string> reasons;
  if (report.all_programmed()) return reasons;
  const std::vector<unsigned> time_outs = channel_time_outs(report);
  for (const unsigned board : time_outs) {
    reasons.push_back(channel_time_out_reason(board, report.boards[board]));
  }
  if (const std::optional<unsigned> board = command_link_silent_from(report)) {
    reasons.push_back("the device stopped answering on the command link from channel board " +
                      std::to_string(*board + 1) + " on");
    const BoardRun& first = report.boards[*board];
    if (first.link_lost) reasons.push_back(local_link_reason(*first.link_lost, "meanwhile"));
  }
  if (std::optional<std::string> loss = frame_loss_reason(report, time_outs.size())) {
    reasons.push_back(*loss);
  }
  if (report.stopped) add_stop_reasons(report, reasons);
  if (!report.main_attempted() || report.main.result == netboot::BootResult::ok) return reasons;
  if (report.main.end == netboot::BootEnd::gave_up) {
    reasons.push_back("no BOOTP request came from MAC " + hyphenated(request.mac));
    add_unjudged_rules(report.unjudged_bootp_rules, reasons);
  }
  const RecoverHint recover{request.mac, image_read(report.main_image, request.main_image),
                            request.device, request.local};
  add_boot_reasons(report.main, recover, reasons, "");
  return reasons;
}

std::optional<std::string> redo_reason(const ProgramReport& report, const ProgramRequest& request,
                                       std::chrono::milliseconds boot_silence_limit) {
  if (report.all_programmed()) return std::nullopt;
  BoardSelection left = report.not_programmed();
  if (left == report.chosen) return std::nullopt;  // nothing done: the same run again
  if (report.main_attempted() && report.main.bootp_answered) left.remove(main_board);
  if (left.empty()) return std::nullopt;
  const RedoHint redo{left,
                      request.mac,
                      request.device,
                      request.local,
                      image_read(report.main_image, request.main_image),
                      image_read(report.channel_image, request.channel_image),
                      boot_silence_limit};
  return "redo only the boards that failed: run `" + redo_command(redo) + "`";
}

std::vector<std::string> recover_reasons(const RecoverReport& report,
                                         const RecoverRequest& request) {
  std::vector<std::string> reasons;
  if (report.stage != RecoverStage::served || report.ok()) return reasons;
  if (report.boot.end == netboot::BootEnd::gave_up) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(request.wait).count();
    reasons.push_back("no BOOTP request came from MAC " + hyphenated(request.mac) + " within " +
                      std::to_string(seconds) + " s: is the board powered and on this network?");
    add_unjudged_rules(report.unjudged_bootp_rules, reasons);
  }
  // Recover serves only the address it was told; a board reading from another one was most
  // often told the wrong one.
  if (report.boot.foreign_read_request) {
    reasons.push_back("read request from " + report.boot.foreign_read_request->to_string() +
                      " ignored: is --device-ip right?");
  }
  const RecoverHint recover{request.mac, image_read(report.main_image, request.main_image),
                            request.device, request.local};
  add_boot_reasons(report.boot, recover, reasons, " again");
  return reasons;
}

std::vector<std::string> update_reasons(const UpdateReport& report, const ProgramRequest& request) {
  if (report.stage != UpdateStage::programmed) return {};
  return run_reasons(report.program, request);
}

std::string joined_reasons(const std::vector<std::string>& reasons) {
  std::string text;
  for (const std::string& reason : reasons)
    text += (text.empty() ? "" : "; ") + reason;
  return text;
}

}  // namespace vexa::commands
