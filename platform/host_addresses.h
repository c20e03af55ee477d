#pragma once
// The host's IPv4 interface addresses, in the order the system lists them.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ipv4_address.h"

namespace vexa {

struct HostAddress {
  Ipv4Address address;
  Ipv4Address netmask;
  std::string interface_name;
  int interface_index = 0;
  bool loopback = false;
};

std::vector<HostAddress> host_ipv4_addresses(std::error_code& error);

// The command an operator lists the host's addresses with, for the text of a fix.
#ifdef _WIN32
inline constexpr std::string_view address_list_command = "ipconfig";
#else
inline constexpr std::string_view address_list_command = "ip -4 addr";
#endif

// The interface that holds `address`: one that lists it, or a loopback interface whose network
// contains it (Linux answers for all of 127.0.0.0/8 on the loopback interface).
std::optional<HostAddress> interface_holding(Ipv4Address address);

// This host's address on the network `device` is in: the first interface whose network holds it
// (for a loopback address, the loopback interface's own). None when no network of this host does.
std::optional<HostAddress> address_toward(Ipv4Address device);

}  // namespace vexa
