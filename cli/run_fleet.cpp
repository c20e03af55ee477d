// The fleet command: every device of a devices file updated, up to --jobs at once, on one boot
// server; a record per unit as it ends, on the screen and in the --report file.

#include <cmath>

#include "cli/cli_options.h"
#include "cli/fleet_report.h"
#include "cli/fleet_view.h"
#include "cli/signals.h"
#include "commands/fleet_command.h"
#include "commands/fleet_preflight.h"
#include "commands/fleet_report.h"
#include "commands/fleet_session.h"

namespace vexa::cli {

int run_fleet(const CommonOptions& options, const FleetOptions& fleet) {
  CommandOutput output("fleet", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());

  commands::FleetPlan plan =
      commands::plan_fleet(fleet.devices_file, fleet.main, fleet.channel, true, fleet.devices_file);
  // A refused plan ends the command before the report file is opened or the pre-flight runs;
  // passed-over entries and doubts are shown as warnings and do not stop it.
  if (!plan.refused.empty()) return output.usage_error(plan.refused);
  show_warnings(plan.passed_over, output.sink());
  show_warnings(plan.doubts, output.sink());
  commands::FleetRequest request;
  request.devices = std::move(plan.devices);
  request.local = fleet.local;
  request.jobs = fleet.jobs;

  // The view below gets only the bare file pointer, so this owner has to outlive it. The report is
  // opened ahead of the pre-flight, so a refused path stops the run first.
  commands::ReportFile report;
  if (const std::string refused = open_report_option(fleet.report_file, report); !refused.empty()) {
    return output.usage_error(refused);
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
  // The milliseconds count is an integer, and a plain cast would cut: 1.005 * 1000 is slightly
  // under 1005 in a double, and rounding gives 1005 where a cast gives 1004.
  settings.boot_silence_limit =
      std::chrono::milliseconds(std::llround(fleet.boot_timeout_seconds * 1000));
  settings.diagnostics = output.diagnostics_read();
  settings.unjudged_bootp_rules = preflight.unjudged_bootp_rules;
  FleetView view(fleet_screen(options), request.devices, output, options.verbose,
                 report.file.get());
  // boot_sockets may be dereferenced only because passed() was tested above. The sockets are moved
  // into the run, so the pre-flight's copy is not to be used afterwards.
  const commands::FleetSummary summary = commands::run_fleet(
      request, std::move(*preflight.boot_sockets), view, settings, &stop_request());
  // Closed before finish_units writes the closing result to the same output.
  view.close();

  return finish_units(output, summary, request.devices.size(), "fleet", "devices updated");
}

}  // namespace vexa::cli
