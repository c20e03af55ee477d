#include "commands/update_device.h"

#include "commands/boot_loader_listen.h"
#include "commands/device_connection.h"

namespace vexa::commands {
namespace {

// A main board left in its boot loader by an update cut short does not answer the command link,
// but asks by BOOTP every few seconds. Heard on the sockets the pre-flight bound for the boot,
// or, with no pre-flight, on sockets of its own (none heard when they cannot be bound).
std::vector<netboot::AskingBootLoader> boot_loaders_asking(
    std::optional<netboot::BootSockets>& sockets, const ProgramRequest& request,
    const UpdateSettings& settings, const StopRequest* stop) {
  ListenSettings listening;
  listening.ports = settings.program.boot_ports;
  listening.log = settings.program.log;
  if (sockets) {
    return listen_on_boot_sockets(*sockets, settings.boot_loader_wait, listening, stop)
        .boot_loaders;
  }
  return listen_for_boot_loaders({request.local, settings.boot_loader_wait}, listening, stop)
      .boot_loaders;
}

}  // namespace

UpdateReport update_device(ProgramRequest request, CommandEvents& events, link::CommandLink& link,
                           const UpdateSettings& settings, const StopRequest* stop) {
  UpdateReport report;
  std::optional<netboot::BootSockets> boot_sockets;
  std::vector<FirewallFinding> unjudged_bootp_rules = settings.unjudged_bootp_rules;
  if (settings.preflight) {
    PreflightRequest check;
    check.main_board = request.boards.main();
    check.main_image = request.main_image;
    if (request.boards.any_channel()) check.channel_image = request.channel_image;
    check.local = request.local;
    check.device = request.device;
    check.ports = settings.program.boot_ports;
    Preflight preflight = run_preflight(check);
    if (settings.preflight_checked) settings.preflight_checked(preflight.checks);
    if (!preflight.passed()) {
      show_preflight_failure(preflight, events);
      return report;
    }
    // The ports found free stay this run's until the main board has been served, and the
    // images checked are the ones sent.
    boot_sockets = std::move(preflight.boot_sockets);
    unjudged_bootp_rules = std::move(preflight.unjudged_bootp_rules);
    if (!request.main_snapshot) request.main_snapshot = std::move(preflight.main_snapshot);
    if (!request.channel_snapshot) request.channel_snapshot = std::move(preflight.channel_snapshot);
  }
  if (settings.connect) {
    DeviceConnection connection(link);
    if (connection.toggle(request.device, events) != ConnectOutcome::connected) {
      report.stage = UpdateStage::no_device;
      if (settings.boot_loader_wait > std::chrono::milliseconds(0)) {
        report.boot_loaders = boot_loaders_asking(boot_sockets, request, settings, stop);
      }
      return report;
    }
  }
  report.program =
      run_program(request, events, link, settings.program, stop, std::move(boot_sockets));
  report.program.unjudged_bootp_rules = std::move(unjudged_bootp_rules);
  report.stage = UpdateStage::programmed;
  if (settings.connect) link.close();
  return report;
}

}  // namespace vexa::commands
