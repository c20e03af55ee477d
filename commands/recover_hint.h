#pragma once
// The `recover` command printed as the next step for a main board left in its boot loader. It is
// meant to be copied and run as it stands, so it names everything the run used: left out, each
// option falls back to a default that may not be the run's (the working folder's VEXAmain*.bin,
// the board at 192.168.1.200, this host at 192.168.1.1), and Recover would then serve another
// image, or answer the board's BOOTP request with an address that is not its own.
//   vexa-update-cli recover --mac 12-34-56-78-9A-BC --main /srv/fw/VEXAmain_1M.bin
//                           --device-ip 192.168.1.201 --local-ip 192.168.1.1     (one line)

#include <filesystem>
#include <optional>
#include <string>

#include "netboot/boot_loader_census.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct RecoverHint {
  // The board's; none prints "MAC", for the one on the device's label.
  std::optional<MacAddress> mac;
  // The image the run read for the main board (a bare name from the working folder's scan is
  // made absolute); empty prints "FILE", when no image was found to name.
  std::filesystem::path main_image;
  Ipv4Address device;  // the address the main board boots with
  Ipv4Address local;   // this host's address on the board's network
};

// A file as a word of a printed command: absolute, so the command reads the same file from any
// folder, and quoted for this system's shell when it needs it; "FILE" when there is none to name.
std::string image_word(const std::filesystem::path& image);

// The whole command on one line, its file name quoted for this system's shell when it needs it.
std::string recover_command(const RecoverHint& hint);

// The address to recover a boot loader heard asking at: the one its BOOTP request came from when
// it sent from one (a board that keeps its address through the restart), otherwise `otherwise`
// (a request from 0.0.0.0 tells nothing).
Ipv4Address asking_address(const netboot::AskingBootLoader& loader, Ipv4Address otherwise);

// The advice to recover a boot loader heard asking: the run's image and local address, the
// loader's MAC, and the address it asked from (`run.device` when it tells none).
RecoverHint for_boot_loader(const netboot::AskingBootLoader& loader, const RecoverHint& run);

}  // namespace vexa::commands
