#include "commands/update_device.h"

#include "commands/device_connection.h"

namespace vexa::commands {

UpdateReport update_device(const ProgramRequest& request, CommandEvents& events,
                           link::CommandLink& link, const UpdateSettings& settings,
                           const StopRequest* stop) {
  UpdateReport report;
  std::optional<netboot::BootSockets> boot_sockets;
  if (settings.preflight) {
    Preflight preflight = run_preflight(
        {request.main_image, request.local, request.device, settings.program.boot_ports});
    if (settings.preflight_checked) settings.preflight_checked(preflight.checks);
    if (!preflight.passed()) {
      show_preflight_failure(preflight, events);
      return report;
    }
    // The ports found free stay this run's until the main board has been served.
    boot_sockets = std::move(preflight.boot_sockets);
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
