#pragma once
// Recover for a fleet: every device of a devices file whose main board is left in its boot
// loader is served its main image on one boot server. Each device gets one boot trigger and the
// wait for its boot loader's first request; a device whose boot loader never asks within it was
// not finished ("no request from its boot loader"), which is no failure of the host's: the
// device may simply not need recovering. No command link is opened and no channel board is
// touched.

#include <chrono>
#include <vector>

#include "commands/fleet_command.h"
#include "netboot/boot_sockets.h"
#include "netboot/boot_transfer.h"
#include "netboot/shared_boot_server.h"
#include "platform/stop_request.h"

namespace vexa::commands {

inline constexpr std::string_view no_request_reason = "no request from its boot loader";

struct RecoverFleetRequest {
  std::vector<FleetDevice> devices;  // distinct MACs and addresses, checked main images
  Ipv4Address local;                 // this host's address on the devices' network
  std::chrono::milliseconds wait{300000};
  // Units served at once, as a fleet's --jobs: by default every device waits at the same time,
  // as many as the boot server watches.
  unsigned jobs = static_cast<unsigned>(netboot::max_boards_at_once);
};

struct RecoverFleetSettings {
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
  std::uint16_t trigger_port = netboot::trigger_port;  // the protocol's own; tests use others
};

// Runs on boot sockets already bound for `request.local` (the pre-flight's). Each unit's record
// has its main board's result alone; the channel boards' stay unattempted.
FleetSummary run_recover_fleet(const RecoverFleetRequest& request, netboot::BootSockets sockets,
                               FleetObserver& observer, const RecoverFleetSettings& settings,
                               const StopRequest* stop);

}  // namespace vexa::commands
