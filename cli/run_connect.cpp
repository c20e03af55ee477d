#include "cli/cli_options.h"
#include "commands/device_connection.h"

namespace vexa::cli {

int run_connect(const CommonOptions& options, const std::string& device_ip) {
  ConsoleDisplay display(make_sink(options));
  link::CommandLink link(stderr_log());
  commands::DeviceConnection connection(link);
  const commands::ConnectOutcome outcome = connection.on_connect_button(device_ip, display);
  const bool found = outcome == commands::ConnectOutcome::connected;
  display.sink().result(
      std::string("\"command\":\"connect\",\"device_ip\":") + json_string(device_ip) +
          ",\"found\":" + (found ? "true" : "false"),
      found ? "connect: device found at " + device_ip : "connect: no device at " + device_ip);
  if (interrupt_request().is_raised()) return exit_status::stopped;
  return found ? exit_status::ok : exit_status::failed;
}

}  // namespace vexa::cli
