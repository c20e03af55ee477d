#include "commands/recover_command.h"

#include <utility>

#include "commands/mac_check.h"
#include "commands/main_board_step.h"

namespace vexa::commands {

RecoverReport run_recover(const RecoverRequest& request, CommandEvents& events,
                          const RecoverSettings& settings, const StopRequest* stop) {
  RecoverReport report;
  report.main_image = ImageIdentity{request.main_image, 0, {}};

  // No channel image and no command link: only the main board's needs are checked.
  PreflightRequest check;
  check.main_image = request.main_image;
  check.local = request.local;
  check.device = request.device;
  check.ports = settings.boot_ports;
  check.read_firewall = settings.read_firewall;
  Preflight preflight = run_preflight(check);
  if (settings.preflight_checked) settings.preflight_checked(preflight.checks);
  if (!preflight.passed()) {
    show_preflight_failure(preflight, events);
    return report;
  }
  report.stage = RecoverStage::served;
  report.main_image = preflight.main_snapshot->identity();
  report.unjudged_bootp_rules = std::move(preflight.unjudged_bootp_rules);
  // As in Program: the warning comes once the run is sure to go ahead.
  mac_check(request.mac, events);

  events.board_progress(main_board, 0);
  events.board_phase(main_board, BoardPhase::cleared);
  if (raised(stop)) {
    report.stopped = true;
    report.boot = {netboot::BootResult::stopped, netboot::BootEnd::stopped, 0, {}};
    events.board_end({main_board, netboot::code_of(report.boot.result), "ERROR"});
    return report;
  }
  // As Program serves its main board, from the pre-flight's copy of the image and on its sockets,
  // but for as long as a board waiting in its boot loader may take to ask.
  MainBoardStep step;
  step.boot.mac = request.mac;
  step.boot.local = request.local;
  step.boot.device = request.device;
  step.boot.snapshot = preflight.main_snapshot;
  step.boot.image = request.main_image;
  step.boot.silence_limit = settings.boot_silence_limit;
  step.boot.first_request_wait = request.wait;
  step.boot.wait_until_transfer = true;
  step.boot.ports = settings.boot_ports;
  step.boot.log = settings.log;
  step.sockets = std::move(preflight.boot_sockets);
  step.show_wait = settings.show_wait;
  const MainBoardOutcome main = run_main_board_step(std::move(step), events, *settings.clock, stop);
  report.boot = main.boot;
  report.duration = main.duration;
  report.stopped = main.stopped;
  return report;
}

}  // namespace vexa::commands
