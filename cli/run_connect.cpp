#include "cli/cli_options.h"
#include "cli/image_options.h"
#include "cli/signals.h"
#include "commands/boot_loader_listen.h"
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

// A main board left in its boot loader by an update cut short does not answer the connect
// request, but asks by BOOTP every few seconds: listened for as the doctor does, on the boot
// server's ports. When they cannot be bound (no privilege, another server) none is heard, and
// the doctor's command, given instead, tells why.
std::vector<netboot::AskingBootLoader> boot_loaders_asking(Ipv4Address local,
                                                           CommandOutput& output) {
  commands::ListenSettings settings;
  settings.log = output.diagnostics();
  return commands::listen_for_boot_loaders({local, commands::boot_loader_listen_wait}, settings,
                                           &stop_request())
      .boot_loaders;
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
    commands::SilentDevice silent{device, local_toward(device), std::nullopt, {}, {}};
    silent.boot_loaders = boot_loaders_asking(silent.local, output);
    // Named in `recover`'s command only when one asks: the scan may warn about what it finds.
    if (!silent.boot_loaders.empty())
      silent.main_image = working_folder_main_image(output.events());
    const std::vector<std::string> reasons = commands::no_device_reasons(silent);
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
