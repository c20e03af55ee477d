// The fleet command: every device of a devices file updated, up to --jobs at once, on one boot
// server; a record per unit as it ends, on the screen and in the --report file.

#include <cmath>

#include "cli/cli_options.h"
#include "cli/fleet_view.h"
#include "cli/signals.h"
#include "commands/devices_plan.h"
#include "commands/fleet_command.h"
#include "commands/fleet_preflight.h"
#include "commands/fleet_report.h"

namespace vexa::cli {

int run_fleet(const CommonOptions& options, const FleetOptions& fleet) {
  CommandOutput output("fleet", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());

  commands::FleetRequest request;
  commands::DevicesFileNotes notes;
  if (std::string refused = commands::plan_devices(fleet.devices_file, fleet.main, fleet.channel,
                                                   true, request.devices, notes);
      !refused.empty()) {
    return output.usage_error(refused);
  }
  for (const std::string& column : notes.ignored_columns) {
    const std::string detail = "column '" + column + "' of " + fleet.devices_file +
                               " is passed over: the fleet reads mac, device_ip, name, main "
                               "and channel";
    output.sink().check({"devices file", "warn", detail, ""});
  }
  for (const commands::DevicesFileWarning& warning : notes.warnings) {
    const std::string detail = fleet.devices_file + " " + commands::to_string(warning);
    output.sink().check({"devices file", "warn", detail, ""});
  }
  request.local = fleet.local;
  request.jobs = fleet.jobs;

  // The report is opened before anything is sent: a run whose record cannot be kept is refused.
  // An earlier run's rows are kept: the new rows go after them.
  commands::ReportFile report;
  if (!fleet.report_file.empty()) {
    report = commands::open_report(fleet.report_file);
    if (!report.refused.empty()) {
      return output.usage_error("--report " + fleet.report_file + ": " + report.refused);
    }
  }

  commands::Preflight preflight = commands::run_fleet_preflight(request);
  show_warnings(preflight.checks, output.sink());
  if (!preflight.passed()) {
    commands::show_preflight_failure(preflight, output.events());
    return output.finish(
        {{"preflight", "failed"}, {"units", request.devices.size()}, {"ok", false}},
        "fleet: stopped before any device was touched", exit_status::failed);
  }

  commands::FleetSettings settings;
  settings.boot_silence_limit =
      std::chrono::milliseconds(std::llround(fleet.boot_timeout_seconds * 1000));
  settings.diagnostics = output.diagnostics_read();
  FleetView view(fleet_screen(options), request.devices, output, options.verbose,
                 report.file.get());
  const commands::FleetSummary summary = commands::run_fleet(
      request, std::move(*preflight.boot_sockets), view, settings, &stop_request());
  view.close();

  return finish_units(output, summary, request.devices.size(), "fleet", "devices updated");
}

}  // namespace vexa::cli
