/*
 * Condenses the report of one unit's update into a single line for its record. Failures before
 * programming give one fixed sentence; otherwise the failed boards, a stop and the observed causes
 * are collected in that order and joined with semicolons.
 */
#include "commands/fleet_reason.h"

#include <vector>

#include "commands/boot_box_texts.h"
#include "commands/run_reason.h"

namespace vexa::commands {
namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::string with_result(std::string text, unsigned result) {
  return text + " (result " + std::to_string(result) + ")";
}

}  // namespace

std::string_view boot_end_reason(netboot::BootEnd end) {
  // An end without a box has no text, which is told apart from an empty text by the optional.
  std::optional<std::string_view> text = boot_box::end_text(end);
  if (!text) return "boot failed";
  // A record is one line: the box's closing line feed stays with the box.
  while (!text->empty() && text->back() == '\n')
    text->remove_suffix(1);
  return *text;
}

std::string unit_reason(const UpdateReport& report, const ProgramRequest& request) {
  // These early returns leave the program report unread, so the code below deals only with runs
  // that got past finding the device.
  if (report.ok()) return {};
  if (report.stage == UpdateStage::preflight_failed) return "the pre-flight failed";
  if (report.stage == UpdateStage::no_device) {
    return "no answer on the command link of " + request.device.to_string() +
           ": ERR_PGM00 : No Device Found";
  }
  const ProgramReport& run = report.program;
  std::vector<std::string> parts;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (run.channels[board] == link::DownloadResult::ok) continue;
    // A board the run never reached has nothing to say.
    if (run.stopped && run.boards[board].status.empty()) continue;
    parts.push_back(
        with_result("channel board " + std::to_string(board + 1) + ": " + run.boards[board].status,
                    link::code_of(run.channels[board])));
  }
  // After a stop the main board's result is left out, and the line below explains the end instead.
  if (run.main_attempted() && run.main.result != netboot::BootResult::ok && !run.stopped) {
    parts.push_back(with_result("main board: " + std::string(boot_end_reason(run.main.end)),
                                netboot::code_of(run.main.result)));
  }
  if (run.stopped) parts.push_back("stopped before the update ended");
  for (std::string& observed : run_reasons(run, request))
    parts.push_back(std::move(observed));
  return join(parts);
}

}  // namespace vexa::commands
