#include "commands/recover_command.h"

#include "commands/elapsed_time.h"
#include "commands/mac_check.h"
#include "commands/program_command.h"

namespace vexa::commands {
namespace {

// The MAIN row at the end of a boot, with the same words and boxes as Program's main board.
void show_boot_end(const RecoverReport& report, CommandEvents& events, std::uint32_t elapsed) {
  const netboot::BootReport& boot = report.boot;
  if (boot.result != netboot::BootResult::ok) {
    if (const std::optional<Box> box = boot_end_box(boot.end)) events.box(*box);
    events.board_end({main_board, netboot::code_of(boot.result), "ERROR"});
    return;
  }
  events.board_end({main_board, netboot::code_of(boot.result), "DONE!"});
  events.pane_text(Pane::time, elapsed_text(elapsed));
  events.pane_text(Pane::message, "MAIN BOARD Programmed Succesfully");
  events.box({"Program", "Code Download Successful", MessageIcon::information});
}

}  // namespace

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
  events.pane_text(Pane::message, "Programming MAIN BOARD...");
  events.board_progress(main_board, 1);
  events.board_phase(main_board, BoardPhase::updating);

  netboot::BootServerConfig boot;
  boot.mac = request.mac;
  boot.local = request.local;
  boot.device = request.device;
  boot.snapshot = preflight.main_snapshot;
  boot.image = request.main_image;
  boot.silence_limit = settings.boot_silence_limit;
  boot.first_request_wait = request.wait;
  boot.ports = settings.boot_ports;
  boot.log = settings.log;
  boot.progress = [&events](unsigned position) { events.board_progress(main_board, position); };
  const Stopwatch watch(*settings.clock);
  report.boot = netboot::run_boot_server(boot, stop, std::move(preflight.boot_sockets));
  report.duration = std::chrono::milliseconds(watch.milliseconds());
  report.stopped = report.boot.result == netboot::BootResult::stopped && raised(stop);
  show_boot_end(report, events, watch.milliseconds());
  return report;
}

}  // namespace vexa::commands
