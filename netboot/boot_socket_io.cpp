/*
 * Carries datagrams between the sockets and the transfer engine, which does no input or output
 * itself. A received datagram becomes a BootArrival, and the BootSend the engine answers with
 * leaves on the socket it names. The data socket is opened here for each transfer and passed in
 * beside the shared ones.
 */
#include "netboot/boot_socket_io.h"

#include <array>
#include <chrono>
#include <system_error>

#include "netboot/tftp.h"
#include "platform/readiness.h"

namespace vexa::netboot {
namespace {

// Attempts at a data socket before a read request is given up as unanswerable.
constexpr int data_socket_attempts = 1000;
// Datagrams dropped at most before a run: a flood cannot hold the run back for ever.
constexpr int most_dropped = 10000;

}  // namespace

std::optional<BootArrival> receive_boot_datagram(UdpSocket& socket, BootSocket which,
                                                 std::span<std::uint8_t> buffer) {
  const ReceiveResult got = which == BootSocket::bootp ? socket.receive_with_packet_info(buffer)
                                                       : socket.receive_from(buffer);
  if (got.error || got.truncated) return std::nullopt;
  BootArrival arrival;
  arrival.socket = which;
  arrival.from = got.from;
  // A view into the caller's buffer, not a copy: it must be used before the buffer takes the next
  // datagram.
  arrival.bytes = buffer.first(got.length);
  arrival.interface_index = got.interface_index;
  return arrival;
}

void send_boot_datagram(BootSockets& sockets, UdpSocket& data, const BootSend& send,
                        Ipv4Address local) {
  switch (send.socket) {
    case BootSocket::bootp:
      sockets.bootp.send_from(send.bytes, send.to, local, sockets.interface_index);
      break;
    case BootSocket::tftp_listen:
      sockets.tftp_listen.send_to(send.bytes, send.to);
      break;
    case BootSocket::trigger:
      sockets.trigger.send_to(send.bytes, send.to);
      break;
    case BootSocket::data:
      data.send_to(send.bytes, send.to);
      break;
  }
}

void drop_waiting_datagrams(BootSockets& sockets) {
  std::array<std::uint8_t, packet_buffer_size> dropped{};
  for (int drained = 0; drained < most_dropped; ++drained) {
    // A zero timeout polls without waiting, so the loop ends once both sockets are empty; each
    // round takes at most one datagram from each.
    const Readiness ready =
        wait_readable({&sockets.bootp, &sockets.tftp_listen}, std::chrono::milliseconds(0));
    if (ready.error || ready.timed_out()) return;
    if (ready.is_ready(0)) sockets.bootp.receive_from(dropped);
    if (ready.is_ready(1)) sockets.tftp_listen.receive_from(dropped);
  }
}

std::optional<DataSocket> open_data_socket(Ipv4Address local, std::uint16_t last_port,
                                           std::minstd_rand& random) {
  for (int attempt = 0; attempt < data_socket_attempts; ++attempt) {
    // The mask keeps the draw's low bits: for the range 32768..40959, a draw of 10000 becomes
    // 10000 & 8191 = 1808, so port 34576.
    const auto port =
        static_cast<std::uint16_t>(tftp::data_port_base + (random() & tftp::data_port_mask));
    if (port == last_port) continue;
    std::error_code error;
    UdpSocket socket = UdpSocket::open(error);
    if (!error) error = socket.set_broadcast(false);
    if (!error) error = socket.bind({local, port});
    // Any error leads to another draw, not just a taken port, so a lasting failure ends in nothing
    // after the last attempt.
    if (!error) return DataSocket{std::move(socket), port};
  }
  return std::nullopt;
}

}  // namespace vexa::netboot
