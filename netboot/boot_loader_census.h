#pragma once
// Who asks for an image on the local network: every boot loader's BOOTP request that reaches the
// server's port 67 on the interface that holds the local address is counted under its MAC, and
// none is answered. Plain state with no socket and no clock: it is told each datagram with the
// time it arrived. Used to find the boards left in their boot loaders by updates cut short,
// and the MAC each of them asks with.

#include <optional>
#include <string>
#include <vector>

#include "netboot/boot_transfer.h"

namespace vexa::netboot {

struct AskingBootLoader {
  MacAddress mac{};
  std::string server_name;  // as the request names its loader ("stellaris", "tiva")
  Endpoint from;            // where its latest request came from (0.0.0.0 before it has one)
  unsigned requests = 0;
  BootTime first{};
  BootTime last{};
};

class BootLoaderCensus {
 public:
  explicit BootLoaderCensus(int interface_index) : interface_index_(interface_index) {}

  // Counts a boot loader's request; anything else (DHCP, requests on other interfaces, other
  // sockets) is passed over. Returns the boot loader when this was its first request.
  std::optional<AskingBootLoader> on_datagram(const BootArrival& arrival, BootTime now);

  // In the order each was first heard.
  const std::vector<AskingBootLoader>& seen() const { return seen_; }

 private:
  int interface_index_ = 0;
  std::vector<AskingBootLoader> seen_;  // a handful: searched in order
};

}  // namespace vexa::netboot
