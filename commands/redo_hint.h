#pragma once
// The `program` command printed as the next step after a run that programmed some of its boards
// and not the others: it updates only those left, so the boards already done are not rewritten.
// It is meant to be copied and run as it stands, so it names everything the run used (the MAC,
// both addresses, the images the run read, as absolute paths, and a boot time-out that was not
// the default): left out, an option would fall back to a default that may not be the run's.
//   vexa-update-cli program --boards 2,main --mac 12-34-56-78-9A-BC --device-ip 192.168.1.200
//     --local-ip 192.168.1.1 --main /srv/fw/VEXAmain.bin --channel /srv/fw/VEXAchan.bin
//     (one line)

#include <chrono>
#include <filesystem>
#include <string>

#include "commands/board_selection.h"
#include "netboot/boot_transfer.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct RedoHint {
  BoardSelection boards;  // the boards to update again
  MacAddress mac{};
  Ipv4Address device;
  Ipv4Address local;
  // The images the run read; each is named only when a board of the list needs it.
  std::filesystem::path main_image;
  std::filesystem::path channel_image;
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
};

// The whole command on one line, its file names quoted for this system's shell when they need it.
std::string redo_command(const RedoHint& hint);

}  // namespace vexa::commands
