#pragma once
// What a boot server does with its sockets, shared by the server of one board and the server of
// many: read a datagram as the transfer engine takes it, send what an engine asked for on the
// socket it named, and open the data socket of a new transfer.

#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "netboot/boot_sockets.h"
#include "netboot/boot_transfer.h"
#include "platform/ipv4_address.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {

// One datagram from `socket` into `buffer`, with the interface it arrived on for the BOOTP
// socket. Nothing when the receive failed or the datagram did not fit: such a datagram is passed
// over.
std::optional<BootArrival> receive_boot_datagram(UdpSocket& socket, BootSocket which,
                                                 std::span<std::uint8_t> buffer);

// Sends on the socket the engine named (`data` for the transfer's own). A BOOTP reply leaves from
// the local address, port 67, on the device's interface, whatever the wildcard socket would
// choose. Sends are not checked: a datagram that did not leave is sent again only by the
// engine's own rules.
void send_boot_datagram(BootSockets& sockets, UdpSocket& data, const BootSend& send,
                        Ipv4Address local);

// Reads and drops what waits in the BOOTP and TFTP sockets, at most a bounded number of
// datagrams. Sockets opened long before a run (during the channel boards, or by the pre-flight)
// may hold datagrams from then: they were meant for nobody the run serves.
void drop_waiting_datagrams(BootSockets& sockets);

struct DataSocket {
  UdpSocket socket;
  std::uint16_t port = 0;
};

// A fresh transfer identifier: a port drawn from 32768..40959 on the local address, drawn again
// while the port is taken. Never `last_port`: a late ACK of the previous transfer must not reach
// the new one (RFC 1350 section 4). Nothing when no port could be had.
std::optional<DataSocket> open_data_socket(Ipv4Address local, std::uint16_t last_port,
                                           std::minstd_rand& random);

}  // namespace vexa::netboot
