#include "commands/no_device_reason.h"

namespace vexa::commands {

std::string doctor_command(const SilentDevice& silent) {
  std::string command = "vexa-update-cli doctor";
  if (silent.mac) command += " --mac " + hyphenated(*silent.mac);
  return command + " --device-ip " + silent.device.to_string() + " --local-ip " +
         silent.local.to_string();
}

std::vector<std::string> no_device_reasons(const SilentDevice& silent) {
  // The doctor tells a device that is off or elsewhere from a host that cannot reach it: the
  // link, the local address, the firewall, the reverse-path filter, a boot loader asking.
  return {"nothing answered at " + silent.device.to_string() + "; run `" + doctor_command(silent) +
          "` to check the network"};
}

}  // namespace vexa::commands
