#include "commands/no_device_reason.h"

#include "commands/recover_hint.h"

namespace vexa::commands {
namespace {

// "a boot loader with MAC 12-34-56-78-9A-BC is asking for its image from 192.168.1.200"; the
// address is left out when the request came from none (0.0.0.0).
std::string asking(const netboot::AskingBootLoader& loader) {
  std::string text =
      "a boot loader with MAC " + hyphenated(loader.mac) + " is asking for its image";
  if (loader.from.address != Ipv4Address::any()) text += " from " + loader.from.address.to_string();
  return text;
}

std::string boot_loader_reason(const SilentDevice& silent,
                               const netboot::AskingBootLoader& loader) {
  const std::string recover = recover_command(
      for_boot_loader(loader, {silent.mac, silent.main_image, silent.device, silent.local}));
  if (!silent.mac || loader.mac == *silent.mac) {
    return asking(loader) + ": a main board left without a complete image; run `" + recover + "`";
  }
  // Asking, but not with the MAC the run was given: a typo, or another board on the network.
  return asking(loader) + ", not " + hyphenated(*silent.mac) +
         ": is the MAC right? If it is this device's main board, run `" + recover + "`";
}

}  // namespace

std::string doctor_command(const SilentDevice& silent) {
  std::string command = "vexa-update-cli doctor";
  if (silent.mac) command += " --mac " + hyphenated(*silent.mac);
  return command + " --device-ip " + silent.device.to_string() + " --local-ip " +
         silent.local.to_string();
}

std::vector<std::string> no_device_reasons(const SilentDevice& silent) {
  std::vector<std::string> reasons;
  for (const netboot::AskingBootLoader& loader : silent.boot_loaders)
    reasons.push_back(boot_loader_reason(silent, loader));
  if (!reasons.empty()) return reasons;
  // The doctor tells a device that is off or elsewhere from a host that cannot reach it: the
  // link, the local address, the firewall, the reverse-path filter, a boot loader asking.
  reasons.push_back("nothing answered at " + silent.device.to_string() + "; run `" +
                    doctor_command(silent) + "` to check the network");
  return reasons;
}

}  // namespace vexa::commands
