#pragma once
// The boot server that puts the main image into the main board: it sends the boot trigger,
// answers the boot loader's BOOTP request with the device address and "firmware.bin", and serves
// the image by TFTP in 512-byte blocks, one in flight, reporting progress as blocks are
// acknowledged. The rules are the transfer engine's (boot_transfer.h); the server owns the
// sockets, the image and the waits.

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "display/display_operations.h"
#include "display/progress_sink.h"
#include "netboot/boot_result.h"
#include "netboot/boot_sockets.h"
#include "netboot/boot_transfer.h"
#include "netboot/boot_trigger.h"
#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/stop_request.h"

namespace vexa::netboot {

struct BootServerConfig {
  MacAddress mac{};
  Ipv4Address local;   // the host's address on the device's network
  Ipv4Address device;  // the address the main board is to take
  std::filesystem::path image;
  // With no accepted BOOTP request, read request or ACK for this long, the run stops.
  std::chrono::milliseconds silence_limit = default_silence_limit;
  BootPorts ports;        // the protocol's own; other values only for unprivileged tests
  ProgressSink progress;  // the main board's bar, moved as blocks are acknowledged
  LogSink log;
};

// The box a boot that ended this way shows: none after the last ACK or a stop request.
void show_boot_end_box(BootEnd end, DisplayOperations& display);

// Runs one boot from trigger to the last ACK. Failures are shown in message boxes that no
// window owns (caption "Error"); `stop` may be null.
BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                           const StopRequest* stop);
// The same run on sockets opened beforehand for `config.local` and `config.ports` (see
// open_boot_sockets); they are closed when it returns.
BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                           const StopRequest* stop, BootSockets sockets);

}  // namespace vexa::netboot
