#pragma once
// The boot loaders heard asking for their image on the BOOTP port, and nothing more: a board
// whose update was cut short sits in its network boot loader and broadcasts its BOOTP request
// every few seconds. Listening tells which boards wait there (by MAC) without answering any of
// them: an answer would start a boot that nobody is ready to serve.
//
// The engine owns no socket and reads no clock: each datagram that arrived on the port is
// handed in with where it came from and when.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "netboot/boot_trigger.h"
#include "platform/clock.h"
#include "platform/ipv4_address.h"

namespace vexa::netboot {

struct AskingBootLoader {
  MacAddress mac{};
  std::string server_name;  // as the loader wrote it: "stellaris" or "tiva", in its own case
  // The address it asked from: ciaddr when the loader filled it in, otherwise the datagram's
  // source (0.0.0.0 for a loader that has no address yet). The latest request's.
  Ipv4Address address;
  unsigned requests = 0;
  Clock::time_point first;
  Clock::time_point last;
};

// Boot loaders kept at most: a flood of made-up MACs cannot grow the table without end.
inline constexpr std::size_t most_boot_loaders = 256;

class BootLoaderListener {
 public:
  // One datagram from the BOOTP port. True when it was a boot loader's request and is counted:
  // a BOOTREQUEST of at least the 300 bytes of BOOTP, Ethernet hardware, a server name of
  // "stellaris" or "tiva". Replies, DHCP clients (no such server name), short or otherwise
  // malformed datagrams are passed over.
  bool take(std::span<const std::uint8_t> datagram, const Endpoint& from, Clock::time_point now);

  // In the order they first asked.
  const std::vector<AskingBootLoader>& boot_loaders() const { return table_; }

 private:
  std::vector<AskingBootLoader> table_;
};

}  // namespace vexa::netboot
