#include "cli/cli_options.h"
#include "commands/device_connection.h"

namespace vexa::cli {

int run_connect(const CommonOptions& options, Ipv4Address device) {
  CommandOutput output("connect", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  link::CommandLink link(output.diagnostics());
  commands::DeviceConnection connection(link);
  const bool found = connection.toggle(device, output.events()) == ConnectOutcome::connected;
  const std::string device_ip = device.to_string();
  return output.finish(
      {{"device_ip", device_ip}, {"found", found}},
      found ? "connect: device found at " + device_ip : "connect: no device at " + device_ip,
      found ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
