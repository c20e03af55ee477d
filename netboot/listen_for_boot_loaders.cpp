#include "netboot/listen_for_boot_loaders.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/host_addresses.h"
#include "platform/readiness.h"

namespace vexa::netboot {
namespace {

// The longest single wait for a datagram, so that a stop request is seen within a fraction of a
// second however long the listening.
constexpr std::chrono::milliseconds longest_wait{200};
// Datagrams still read once the time is up: what had already arrived counts, a flood does not
// hold the caller back.
constexpr int most_late_reads = 1024;
// Turns of the loop at most, whatever the clock does: a clock that stands still (or a flood of
// datagrams) cannot keep it going for ever.
constexpr long most_turns = 10'000'000;
// Room for any BOOTP or DHCP datagram on Ethernet; a longer one is passed over.
constexpr std::size_t buffer_size = 2048;

}  // namespace

UdpSocket open_boot_loader_socket(std::uint16_t port, bool packet_info, std::error_code& error) {
  UdpSocket socket = UdpSocket::open(error);
  if (!error) error = socket.set_broadcast(true);
  // A boot server (or another listener) may hold the port on this host too: each takes its copy.
  if (!error) error = socket.set_reuse_address(true);
  if (!error) error = socket.bind({Ipv4Address::any(), port});
  if (!error && packet_info) error = socket.enable_packet_info();
  if (error) socket.close();
  return socket;
}

BootLoaderListenResult listen_on(UdpSocket& socket, int interface_index, Clock::duration wait,
                                 Clock& clock, const StopRequest* stop) {
  BootLoaderListener listener;
  BootLoaderListenResult result;
  std::array<std::uint8_t, buffer_size> buffer{};
  const Clock::time_point deadline = clock.now() + wait;
  int late_reads = 0;
  for (long turn = 0; turn < most_turns; ++turn) {
    if (stop != nullptr && stop->is_raised()) {
      result.stopped = true;
      break;
    }
    const Clock::time_point now = clock.now();
    const bool late = now >= deadline;
    if (late && late_reads >= most_late_reads) break;
    const auto left = late ? std::chrono::milliseconds(0)
                           : std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const Readiness ready = wait_readable({&socket}, std::min(left, longest_wait));
    if (ready.error) {
      result.error = ready.error;
      break;
    }
    if (ready.timed_out()) {
      if (late) break;
      continue;
    }
    if (late) ++late_reads;
    const ReceiveResult got = interface_index != 0 ? socket.receive_with_packet_info(buffer)
                                                   : socket.receive_from(buffer);
    if (got.error || got.truncated) continue;
    if (interface_index != 0 && got.interface_index != interface_index) continue;
    listener.take(std::span<const std::uint8_t>(buffer).first(got.length), got.from, clock.now());
  }
  result.boot_loaders = listener.boot_loaders();
  return result;
}

BootLoaderListenResult listen_for_boot_loaders(const BootLoaderListening& listening, Clock& clock,
                                               const StopRequest* stop) {
  BootLoaderListenResult result;
  int interface_index = 0;
  if (listening.local != Ipv4Address::any()) {
    const std::optional<HostAddress> holder = interface_holding(listening.local);
    if (!holder) {
      result.error = std::make_error_code(std::errc::address_not_available);
      return result;
    }
    interface_index = holder->interface_index;
  }
  UdpSocket socket =
      open_boot_loader_socket(listening.bootp_port, interface_index != 0, result.error);
  if (result.error) return result;
  return listen_on(socket, interface_index, listening.wait, clock, stop);
}

}  // namespace vexa::netboot
