#include "commands/boot_loader_listen.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "netboot/boot_socket_io.h"
#include "platform/readiness.h"

namespace vexa::commands {
namespace {

// A stop request is taken within this time.
constexpr std::chrono::milliseconds listen_slice{100};
// At most this many datagrams are read in one pass, so a flood cannot hold off the stop.
constexpr int datagrams_per_pass = 64;

// Reads the datagrams that wait in the BOOTP socket, at most a pass's worth, into the census.
void read_ready(netboot::BootSockets& sockets, netboot::BootLoaderCensus& census,
                const ListenSettings& settings) {
  std::array<std::uint8_t, netboot::packet_buffer_size> buffer{};
  for (int read = 0; read < datagrams_per_pass; ++read) {
    const std::optional<netboot::BootArrival> arrival =
        netboot::receive_boot_datagram(sockets.bootp, netboot::BootSocket::bootp, buffer);
    if (!arrival) break;
    const auto first = census.on_datagram(*arrival, netboot::BootClock::now());
    if (first && settings.heard) settings.heard(*first);
    const Readiness more = wait_readable({&sockets.bootp}, std::chrono::milliseconds(0));
    if (more.error || !more.is_ready(0)) break;
  }
}

}  // namespace

ListenReport read_waiting_boot_loaders(netboot::BootSockets& sockets,
                                       const ListenSettings& settings) {
  ListenReport report;
  report.listened = true;
  report.started = netboot::BootClock::now();
  netboot::BootLoaderCensus census(sockets.interface_index);
  const Readiness ready = wait_readable({&sockets.bootp}, std::chrono::milliseconds(0));
  if (!ready.error && ready.is_ready(0)) read_ready(sockets, census, settings);
  report.boot_loaders = census.seen();
  return report;
}

ListenReport listen_for_boot_loaders(const ListenRequest& request, const ListenSettings& settings,
                                     const StopRequest* stop) {
  ListenReport report;
  netboot::BootSocketsFailure failure;
  std::optional<netboot::BootSockets> sockets =
      netboot::open_boot_sockets(request.local, settings.ports, failure);
  if (!sockets) {
    report.detail = netboot::describe(failure, request.local);
    if (settings.log) settings.log("listen: " + report.detail + "\n");
    return report;
  }
  return listen_on_boot_sockets(*sockets, request.wait, settings, stop);
}

ListenReport listen_on_boot_sockets(netboot::BootSockets& sockets, std::chrono::milliseconds wait,
                                    const ListenSettings& settings, const StopRequest* stop) {
  ListenReport report;
  report.listened = true;
  netboot::BootLoaderCensus census(sockets.interface_index);
  report.started = netboot::BootClock::now();
  const netboot::BootTime until = report.started + wait;
  // Bounded by the wait: each pass takes at least until its slice or its datagrams.
  for (netboot::BootTime now = report.started; now < until; now = netboot::BootClock::now()) {
    if (raised(stop)) {
      report.stopped = true;
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    const Readiness ready = wait_readable({&sockets.bootp}, std::min(left, listen_slice));
    if (ready.error && ready.error != std::errc::interrupted) {
      // A wait that fails cannot be trusted to have waited: pause instead of spinning.
      std::this_thread::sleep_for(listen_slice);
      continue;
    }
    if (ready.is_ready(0)) read_ready(sockets, census, settings);
  }
  report.boot_loaders = census.seen();
  return report;
}

}  // namespace vexa::commands
