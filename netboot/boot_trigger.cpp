/*
 * Builds the trigger packet and sends it as one datagram, folding a socket error and a short send
 * into the same false.
 */
#include "netboot/boot_trigger.h"

#include "platform/udp_socket.h"

namespace vexa::netboot {

MagicPacket magic_packet(std::uint8_t preamble, const MacAddress& mac) {
  MagicPacket packet{};
  for (std::size_t i = 0; i < 6; ++i)
    packet[i] = preamble;
  // Copies count from 1 because the preamble fills the first six bytes: they start at bytes 6, 12,
  // 18 and 24, and the last ends at byte 29.
  for (std::size_t copy = 1; copy <= 4; ++copy) {
    for (std::size_t i = 0; i < mac.size(); ++i)
      packet[copy * 6 + i] = mac[i];
  }
  return packet;
}

Endpoint trigger_destination(Ipv4Address device, std::uint16_t port) {
  constexpr std::uint32_t mask = 0xFFFFFF00;
  return {Ipv4Address{(device.host_order() & mask) | ~mask}, port};
}

bool send_boot_trigger(UdpSocket& socket, const MacAddress& mac, Ipv4Address device,
                       std::uint16_t port) {
  const MagicPacket packet = magic_packet(boot_trigger_preamble, mac);
  const SendResult sent = socket.send_to(packet, trigger_destination(device, port));
  return !sent.error && sent.sent == packet.size();
}

}  // namespace vexa::netboot
