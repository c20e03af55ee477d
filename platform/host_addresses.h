#pragma once
// The host's IPv4 interface addresses, in the order the system lists them.

#include <string>
#include <system_error>
#include <vector>

#include "platform/ipv4_address.h"

namespace vexa {

struct HostAddress {
  Ipv4Address address;
  std::string interface_name;
  int interface_index = 0;
};

std::vector<HostAddress> host_ipv4_addresses(std::error_code& error);

}  // namespace vexa
