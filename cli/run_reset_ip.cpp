#include "cli/cli_options.h"
#include "commands/reset_ip_command.h"

namespace vexa::cli {

int run_reset_ip(const CommonOptions& options, const std::string& mac) {
  ConsoleDisplay display(make_sink(options));
  commands::ResetIpSettings settings;
  settings.log = stderr_log();
  const unsigned sent = commands::run_reset_ip(mac, display, settings);
  display.sink().result("\"command\":\"reset-ip\",\"sent\":" + std::to_string(sent) +
                            ",\"ok\":" + (sent > 0 ? "true" : "false"),
                        "reset-ip: sent from " + std::to_string(sent) + " address(es)");
  if (interrupt_request().is_raised()) return exit_status::stopped;
  return sent > 0 ? exit_status::ok : exit_status::failed;
}

}  // namespace vexa::cli
