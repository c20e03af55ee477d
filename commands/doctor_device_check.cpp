/*
 * Turns what was gathered about one device into a single verdict line with a suggested fix. An
 * answer on the command link settles it as ok. Otherwise the outcome depends on what was heard on
 * the BOOTP port, and a boot loader that is asking comes before a listening failure or plain
 * silence. A loader leads to a recover command, the other cases to advice on address, power and
 * link. Nothing is probed here: the findings must be complete when the check is called.
 */
#include "commands/doctor_device_check.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/recover_hint.h"
#include "platform/mac_address.h"

namespace vexa::commands {
namespace {

constexpr char check_name[] = "device";
constexpr char look_fix[] = "check the device's address and power, and the link above";

// "4 s", "0.5 s".
std::string seconds_text(std::chrono::milliseconds wait) {
  char text[32];
  // The division is done in double so that 500 ms keeps its fraction, and %g drops trailing zeros.
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(wait.count()) / 1000.0);
  return text;
}

std::string mac_list(const std::vector<netboot::AskingBootLoader>& loaders) {
  std::string text;
  for (const netboot::AskingBootLoader& loader : loaders)
    text += (text.empty() ? "" : ", ") + hyphenated(loader.mac);
  return text;
}

// The command that recovers this boot loader's board, or (none) the board with the MAC printed
// on the device.
std::string recover_fix(const DeviceFindings& found, const netboot::AskingBootLoader* loader) {
  // Without a loader the hint is used as built, its first field empty; with one, for_boot_loader
  // adapts it to that board first.
  const RecoverHint run{std::nullopt, found.main_image, found.device, found.local};
  return recover_command(loader ? for_boot_loader(*loader, run) : run);
}

// The boot loaders heard, when the device itself is silent.
Check boot_loaders_check(const DeviceFindings& found,
                         const std::vector<netboot::AskingBootLoader>& loaders) {
  // The list must not be empty, as front() is called below without a test; device_check sees to
  // that.
  const std::string silent = "no answer on UDP port " + std::to_string(found.link_port) + ", but ";
  const auto ours =
      std::find_if(loaders.begin(), loaders.end(), [&](const netboot::AskingBootLoader& loader) {
        // With no MAC given nothing matches, so ours stays at end() and the tests below decide.
        return found.mac && loader.mac == *found.mac;
      });
  // A single board can be named in two cases: its MAC is the one given, or no MAC was given and
  // only one loader asks. With no MAC and two loaders, picking one could name the wrong board, so
  // both are listed instead.
  if (ours != loaders.end() || (!found.mac && loaders.size() == 1)) {
    const netboot::AskingBootLoader& loader = ours != loaders.end() ? *ours : loaders.front();
    return {
        check_name, Verdict::fail,
        silent + "a boot loader with MAC " + hyphenated(loader.mac) + " is asking for its image",
        recover_fix(found, &loader)};
  }
  if (!found.mac) {
    return {check_name, Verdict::fail,
            silent + "boot loaders with MACs " + mac_list(loaders) + " are asking for their images",
            recover_fix(found, nullptr) + ", for the MAC printed on the device"};
  }
  // Asking, but not with the MAC the operator gave: a typo, or another board on the network.
  const std::string given = hyphenated(*found.mac);
  if (loaders.size() == 1) {
    return {check_name, Verdict::fail,
            silent + "a boot loader with MAC " + hyphenated(loaders.front().mac) +
                " is asking, not " + given + ": is the MAC right?",
            "check the MAC printed on the device; if it is that board, " +
                recover_fix(found, &loaders.front())};
  }
  return {check_name, Verdict::fail,
          silent + "boot loaders with MACs " + mac_list(loaders) + " are asking, not " + given +
              ": is the MAC right?",
          "check the MAC printed on the device, then " + recover_fix(found, nullptr)};
}

}  // namespace

Check device_check(const DeviceFindings& found) {
  const std::string where =
      found.device.to_string() + " on UDP port " + std::to_string(found.link_port);
  if (found.answers) return {check_name, Verdict::ok, "answers at " + where, ""};
  const std::string silent = "no answer from " + where;
  // Without a listening report, nothing can be said about boot loaders either way.
  if (!found.heard) return {check_name, Verdict::fail, silent, look_fix};
  // Tested before listened, so a loader that was heard is reported whatever that flag says.
  if (!found.heard->boot_loaders.empty()) {
    return boot_loaders_check(found, found.heard->boot_loaders);
  }
  if (!found.heard->listened) {
    return {check_name, Verdict::fail,
            silent + "; could not listen for a boot loader on UDP port " +
                std::to_string(found.bootp_port) + ": " + found.heard->detail,
            look_fix};
  }
  return {check_name, Verdict::fail,
          silent + ", and no boot loader asked for its image within " + seconds_text(found.wait),
          look_fix};
}

}  // namespace vexa::commands
