#pragma once
// BOOTP (RFC 951) as the main board's boot loader speaks it: a 300-byte request from port 68 to
// the limited broadcast address, port 67, naming the loader in the server-name field; the reply
// is the request turned around in place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::netboot::bootp {

inline constexpr std::uint16_t server_port = 67;
inline constexpr std::uint16_t client_port = 68;
inline constexpr std::size_t message_size = 300;

// Field offsets (RFC 951 section 3).
inline constexpr std::size_t op = 0;
inline constexpr std::size_t htype = 1;
inline constexpr std::size_t hlen = 2;
inline constexpr std::size_t xid = 4;
inline constexpr std::size_t yiaddr = 16;
inline constexpr std::size_t siaddr = 20;
inline constexpr std::size_t chaddr = 28;
inline constexpr std::size_t sname = 44;
inline constexpr std::size_t sname_size = 64;
inline constexpr std::size_t file = 108;
inline constexpr std::size_t file_size = 128;
inline constexpr std::size_t vend = 236;

inline constexpr std::uint8_t boot_request = 1;
inline constexpr std::uint8_t boot_reply = 2;
inline constexpr std::uint8_t ethernet = 1;
inline constexpr std::uint8_t ethernet_address_length = 6;

// The name the boot loader asks for; the board fetches it from the TFTP server.
inline constexpr char boot_file_name[] = "firmware.bin";

// True for a request from the boot loader of the board with this MAC: op 1, htype 1, hlen 6,
// chaddr starting with the MAC, and a server name of "stellaris" or "tiva" in any case,
// terminated inside its 64-byte field.
bool is_boot_loader_request(std::span<const std::uint8_t, message_size> message,
                            const MacAddress& mac);

// The MAC of the board whose boot loader sent this request, whatever board that is: the same
// test as above with chaddr read instead of matched. Nothing for any other BOOTP or DHCP request.
std::optional<MacAddress> boot_loader_mac(std::span<const std::uint8_t, message_size> message);

// Turns the request into the reply where it lies: op 2, yiaddr, siaddr and the boot file name;
// every other byte stays as received.
void make_reply(std::span<std::uint8_t, message_size> message, Ipv4Address device,
                Ipv4Address server);

}  // namespace vexa::netboot::bootp
