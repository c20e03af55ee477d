#pragma once
// The whole update of one device, the same for every front end: the pre-flight (nothing is sent
// when it fails), Connect (nothing more when no device answers), the four channel boards with
// their pauses, the main board, and a report of each step. The dialog runs it on the link its
// Connect button opened; the command line and each unit of a fleet connect here.

#include <chrono>
#include <functional>
#include <vector>

#include "commands/preflight.h"
#include "commands/program_command.h"
#include "netboot/boot_loader_census.h"

namespace vexa::commands {

struct UpdateSettings {
  ProgramSettings program;
  // The pre-flight, on the program's boot ports. A fleet checks once for all its devices.
  bool preflight = true;
  // Opens the link and looks for the device first, and closes the link at the end. Off when
  // the link is already connected (the dialog's Connect).
  bool connect = true;
  // Told every check of the pre-flight before a failure's box is shown: the command line shows
  // the warnings, the dialog logs the failures.
  std::function<void(const std::vector<Check>&)> preflight_checked;
  // When no device answers: how long to listen for boot loaders asking for an image (a main
  // board left in its boot loader is silent on the command link); zero not to listen.
  std::chrono::milliseconds boot_loader_wait{0};
  // Without a pre-flight here (a fleet checks once for all its devices): the firewall rules that
  // one could not judge that may drop the BOOTP request, for the report.
  std::vector<FirewallFinding> unjudged_bootp_rules;
};

enum class UpdateStage { preflight_failed, no_device, programmed };

struct UpdateReport {
  UpdateStage stage = UpdateStage::preflight_failed;
  ProgramReport program;  // when programmed
  // When no device answered: the boot loaders heard asking, in the order first heard.
  std::vector<netboot::AskingBootLoader> boot_loaders;
  bool ok() const { return stage == UpdateStage::programmed && program.all_programmed(); }
};

UpdateReport update_device(ProgramRequest request, CommandEvents& events, link::CommandLink& link,
                           const UpdateSettings& settings, const StopRequest* stop);

}  // namespace vexa::commands
