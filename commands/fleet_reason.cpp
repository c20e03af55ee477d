#include "commands/fleet_reason.h"

#include <vector>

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
  switch (end) {
    case netboot::BootEnd::gave_up:
      return "Check the MAC Address of the device!";
    case netboot::BootEnd::fell_silent:
      return "The main board stopped answering.";
    case netboot::BootEnd::image_unreadable:
      return "File not found!";
    case netboot::BootEnd::image_too_big:
      return "Image file is larger than 4 GiB!";
    case netboot::BootEnd::no_memory:
      return "Cannot allocate memory for file";
    case netboot::BootEnd::sockets_failed:
      return "Check host IP Address!";
    case netboot::BootEnd::running:
    case netboot::BootEnd::last_ack:
    case netboot::BootEnd::stopped:
    case netboot::BootEnd::image_short:
    case netboot::BootEnd::no_socket_library:
      break;
  }
  return "boot failed";
}

std::string unit_reason(const UpdateReport& report, Ipv4Address device, const MacAddress& mac) {
  if (report.ok()) return {};
  if (report.stage == UpdateStage::preflight_failed) return "the pre-flight failed";
  if (report.stage == UpdateStage::no_device) {
    return "no answer on the command link of " + device.to_string() +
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
  if (run.main_attempted() && run.main.result != netboot::BootResult::ok && !run.stopped) {
    parts.push_back(with_result("main board: " + std::string(boot_end_reason(run.main.end)),
                                netboot::code_of(run.main.result)));
  }
  if (run.stopped) parts.push_back("stopped before the update ended");
  for (std::string& observed : run_reasons(run, mac))
    parts.push_back(std::move(observed));
  return join(parts);
}

}  // namespace vexa::commands
