/*
 * Runs the reset-ip command for the command line: its events and log go through one CommandOutput,
 * and the number of addresses it sent from decides the exit status, none meaning failure.
 */
#include "cli/cli_options.h"
#include "commands/reset_ip_command.h"

namespace vexa::cli {

int run_reset_ip(const CommonOptions& options, const MacAddress& mac) {
  CommandOutput output("reset-ip", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  commands::ResetIpSettings settings;
  settings.log = output.diagnostics();
  const unsigned sent = commands::run_reset_ip(mac, output.events(), settings);
  return output.finish({{"sent", sent}, {"ok", sent > 0}},
                       "reset-ip: sent from " + std::to_string(sent) + " address(es)",
                       sent > 0 ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
