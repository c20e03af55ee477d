#pragma once
// The boot server that puts the main image into one main board: it sends the boot trigger,
// answers the boot loader's BOOTP request with the device address and "firmware.bin", and serves
// the image by TFTP in 512-byte blocks, one in flight, reporting progress as blocks are
// acknowledged. One board is a fleet of one: it is served by the fleet's server
// (shared_boot_server.h) on the caller's thread; this adds what a single run needs first, the
// image in memory and the sockets. It shows nothing: the report says how the run ended,
// and the caller words it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "display/progress_sink.h"
#include "netboot/boot_result.h"
#include "netboot/boot_sockets.h"
#include "netboot/boot_transfer.h"
#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "platform/image_snapshot.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/mac_address.h"
#include "platform/stop_request.h"

namespace vexa::netboot {

// Told the whole seconds left of a board's first-request wait whenever they change, on the serving
// thread, and nothing once the wait is over (the boot loader heard, or the run ended).
using WaitSink = std::function<void(std::optional<std::chrono::seconds> left)>;

struct BootServerConfig {
  MacAddress mac{};
  Ipv4Address local;   // the host's address on the device's network
  Ipv4Address device;  // the address the main board is to take
  // The image as the run already read it; when null, the file `image` is read whole when the
  // server starts.
  std::shared_ptr<const ImageSnapshot> snapshot;
  std::filesystem::path image;
  // With no accepted BOOTP request, read request or ACK for this long, the run stops.
  std::chrono::milliseconds silence_limit = default_silence_limit;
  // From the trigger to the boot loader's first request (see BootRules): longer only to recover
  // a board that waits in its boot loader and asks on its own.
  std::chrono::milliseconds first_request_wait = default_first_request_wait;
  // Recover's: that wait runs until the transfer starts, and the boot loader's BOOTP requests
  // never count as life (see BootRules).
  bool wait_until_transfer = false;
  BootPorts ports;        // the protocol's own; other values only for unprivileged tests
  ProgressSink progress;  // the main board's bar, moved as blocks are acknowledged
  WaitSink wait_left;     // the first-request wait's seconds left, as they change
  LogSink log;
};

// How a boot ends when its image could not be read.
BootEnd boot_end_of(SnapshotFailure failure);

// Runs one boot from trigger to the last ACK, on the calling thread, which also gets the progress
// and the log. The image is in memory before anything is sent; then the run serves on
// `sockets` when they were opened beforehand for `config.local` and `config.ports` (see
// open_boot_sockets; what waited in them is dropped), or on sockets it opens itself. The sockets
// are closed when it returns. `stop` may be null.
BootReport run_boot_server(const BootServerConfig& config, const StopRequest* stop,
                           std::optional<BootSockets> sockets = std::nullopt);

}  // namespace vexa::netboot
