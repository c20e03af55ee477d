#include "commands/run_reason.h"

#include <chrono>

#include "commands/recover_hint.h"
#include "commands/redo_hint.h"
#include "platform/mac_address.h"

namespace vexa::commands {
namespace {

std::string local_link_reason(const netboot::LocalLinkLoss& loss) {
  const std::string name = loss.interface_name.empty() ? "its interface" : loss.interface_name;
  switch (loss.fault) {
    case netboot::LocalLinkFault::interface_down:
      return name + " went down during the boot";
    case netboot::LocalLinkFault::no_carrier:
      return name + " lost its carrier during the boot (a cable out, or the other end off)";
    case netboot::LocalLinkFault::address_gone:
      break;
  }
  return "this host's address left " + name + " during the boot";
}

// The image a run read for its main board (its snapshot's file), or the one it was asked for when
// the report names none.
std::filesystem::path image_read(const ImageIdentity& read, const std::filesystem::path& asked) {
  return read.path.empty() ? asked : read.path;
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
  if (boot.local_link_lost) reasons.push_back(local_link_reason(*boot.local_link_lost));
  if (boot.bootp_answered) {
    reasons.push_back("the main board is in its boot loader without a complete image; run `" +
                      recover_command(recover) + "`" + std::string(again));
  }
}

}  // namespace

std::optional<unsigned> command_link_silent_from(const ProgramReport& report) {
  std::optional<unsigned> first;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (!report.boards[board].attempted) break;
    switch (report.channels[board]) {
      case link::DownloadResult::no_reply:
        if (!first) first = board;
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
  if (const std::optional<unsigned> board = command_link_silent_from(report)) {
    reasons.push_back("the device stopped answering on the command link from channel board " +
                      std::to_string(*board + 1) + " on");
  }
  if (!report.main_attempted() || report.main.result == netboot::BootResult::ok) return reasons;
  if (report.main.end == netboot::BootEnd::gave_up) {
    reasons.push_back("no BOOTP request came from MAC " + hyphenated(request.mac));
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
