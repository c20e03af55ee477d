#include "cli/cli_options.h"
#include "commands/device_connection.h"
#include "commands/no_device_reason.h"
#include "commands/run_reason.h"
#include "platform/host_addresses.h"

namespace vexa::cli {
namespace {

// Connect is given no local address: the one this host has on the device's network is the one
// a boot would use, and the dialog's default when it has none there.
Ipv4Address local_toward(Ipv4Address device) {
  const std::optional<HostAddress> host = address_toward(device);
  return host ? host->address : default_local_ip;
}

}  // namespace

int run_connect(const CommonOptions& options, Ipv4Address device) {
  CommandOutput output("connect", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  link::CommandLink link(output.diagnostics());
  commands::DeviceConnection connection(link);
  const bool found = connection.toggle(device, output.events()) == ConnectOutcome::connected;
  const std::string device_ip = device.to_string();
  nlohmann::ordered_json fields = {{"device_ip", device_ip}, {"found", found}};
  if (!found) {
    const std::vector<std::string> reasons =
        commands::no_device_reasons({device, local_toward(device), std::nullopt});
    for (const std::string& reason : reasons)
      output.sink().reason(reason);
    fields["reason"] = commands::joined_reasons(reasons);
  }
  return output.finish(
      fields,
      found ? "connect: device found at " + device_ip : "connect: no device at " + device_ip,
      found ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
