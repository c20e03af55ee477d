#include "cli/cli_options.h"
#include "commands/reset_ip_command.h"
#include "display/control_ids.h"

namespace vexa::cli {

int run_reset_ip(const CommonOptions& options, const std::string& mac) {
  ConsoleDisplay display(make_sink(options));
  display.set_control_text(control::mac_field, mac);
  const unsigned sent = commands::run_reset_ip(display, stderr_log());
  display.sink().result("\"command\":\"reset-ip\",\"sent\":" + std::to_string(sent) +
                            ",\"ok\":" + (sent > 0 ? "true" : "false"),
                        "reset-ip: sent from " + std::to_string(sent) + " address(es)");
  if (interrupt_request().is_raised()) return exit_status::stopped;
  return sent > 0 ? exit_status::ok : exit_status::failed;
}

}  // namespace vexa::cli
