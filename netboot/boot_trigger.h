#pragma once
// The packet that sends the main board into its network boot loader: six 0xAA bytes, then the
// board's MAC address four times, to UDP port 9 of the directed broadcast address of the
// device's /24 network. The IP reset packet has the same shape with 0xAB.

#include <array>
#include <cstdint>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa {
class UdpSocket;
}

namespace vexa::netboot {

inline constexpr std::size_t magic_packet_size = 30;
inline constexpr std::uint8_t boot_trigger_preamble = 0xAA;
inline constexpr std::uint8_t ip_reset_preamble = 0xAB;
inline constexpr std::uint16_t trigger_port = 9;

using MagicPacket = std::array<std::uint8_t, magic_packet_size>;

MagicPacket magic_packet(std::uint8_t preamble, const MacAddress& mac);

// (A AND 255.255.255.0) OR NOT 255.255.255.0, port 9: the mask is fixed whatever the real
// netmask, so the trigger reaches the board wherever it sits in the /24 of its address.
Endpoint trigger_destination(Ipv4Address device, std::uint16_t port = trigger_port);

// Sends one trigger from the caller's socket (broadcast on, not bound). True when all 30 bytes
// left.
bool send_boot_trigger(UdpSocket& socket, const MacAddress& mac, Ipv4Address device,
                       std::uint16_t port = trigger_port);

}  // namespace vexa::netboot
