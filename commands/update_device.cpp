#include "commands/update_device.h"

#include "commands/device_connection.h"

namespace vexa::commands {

UpdateReport update_device(ProgramRequest request, CommandEvents& events, link::CommandLink& link,
                           const UpdateSettings& settings, const StopRequest* stop) {
  UpdateReport report;
  std::optional<netboot::BootSockets> boot_sockets;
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
    if (!request.main_snapshot) request.main_snapshot = std::move(preflight.main_snapshot);
    if (!request.channel_snapshot) request.channel_snapshot = std::move(preflight.channel_snapshot);
  }
  if (settings.connect) {
    DeviceConnection connection(link);
    if (connection.toggle(request.device, events) != ConnectOutcome::connected) {
      report.stage = UpdateStage::no_device;
      return report;
    }
  }
  report.program =
      run_program(request, events, link, settings.program, stop, std::move(boot_sockets));
  report.stage = UpdateStage::programmed;
  if (settings.connect) link.close();
  return report;
}

}  // namespace vexa::commands
