#pragma once
// What a board's boot loader sends the boot server, as bytes: its BOOTP request, its TFTP read
// request for the image, and its ACKs, for the tests that feed the boot engines by hand.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "netboot/bootp.h"
#include "platform/mac_address.h"

namespace vexa::testing {

// A BOOTP request from `mac`, naming `server` as the server it wants (the boot loader's own
// name for it; "stellaris" is what the device's loader asks for).
inline std::vector<std::uint8_t> bootp_request(const MacAddress& mac,
                                               std::string_view server = "stellaris") {
  using namespace netboot;
  std::vector<std::uint8_t> request(bootp::message_size, 0);
  request[bootp::op] = bootp::boot_request;
  request[bootp::htype] = bootp::ethernet;
  request[bootp::hlen] = bootp::ethernet_address_length;
  std::copy(mac.begin(), mac.end(), request.begin() + bootp::chaddr);
  std::copy(server.begin(), server.end(), request.begin() + bootp::sname);
  return request;
}

// The loader's read request: "firmware.bin" in octet mode.
inline const std::vector<std::uint8_t> tftp_read_request{0,   1,   'f', 'i', 'r', 'm', 'w',
                                                         'a', 'r', 'e', '.', 'b', 'i', 'n',
                                                         0,   'o', 'c', 't', 'e', 't', 0};

// The ACK of `block`; TFTP numbers blocks in 16 bits, so a count past 65535 wraps as on the wire.
inline std::vector<std::uint8_t> tftp_ack(std::uint32_t block) {
  return {0, 4, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
}

}  // namespace vexa::testing
