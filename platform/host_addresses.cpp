/*
 * Lists the host's IPv4 addresses through getifaddrs and answers two lookups over that list. Both
 * lookups take a fresh list at each call and return the first match in system order. They drop the
 * listing's error, so a failed listing looks the same as no match.
 */
#include "platform/host_addresses.h"

// Windows lists its addresses in host_addresses_windows.cpp.
#ifndef _WIN32
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vexa {

std::vector<HostAddress> host_ipv4_addresses(std::error_code& error) {
  std::vector<HostAddress> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    error = {errno, std::system_category()};
    return addresses;
  }
  // Frees the system's list on return, also if push_back or a string copy throws.
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  error.clear();
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address is listed with a null ifa_addr, so the null test must come
    // before the family test.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    sockaddr_in netmask{};
    if (entry->ifa_netmask != nullptr) std::memcpy(&netmask, entry->ifa_netmask, sizeof netmask);
    addresses.push_back({Ipv4Address::from_network_order(address.sin_addr.s_addr),
                         Ipv4Address::from_network_order(netmask.sin_addr.s_addr), entry->ifa_name,
                         static_cast<int>(if_nametoindex(entry->ifa_name)),
                         (entry->ifa_flags & IFF_LOOPBACK) != 0});
  }
  return addresses;
}

}  // namespace vexa
#endif

namespace vexa {

std::optional<HostAddress> interface_holding(Ipv4Address address) {
  std::error_code error;
  const std::vector<HostAddress> addresses = host_ipv4_addresses(error);
  for (const HostAddress& host : addresses) {
    if (host.address == address) return host;
  }
  for (const HostAddress& host : addresses) {
    const std::uint32_t mask = host.netmask.host_order();
    if (host.loopback && (host.address.host_order() & mask) == (address.host_order() & mask)) {
      HostAddress held = host;
      held.address = address;
      return held;
    }
  }
  return std::nullopt;
}

std::optional<HostAddress> address_toward(Ipv4Address device) {
  std::error_code error;
  for (const HostAddress& host : host_ipv4_addresses(error)) {
    const std::uint32_t mask = host.netmask.host_order();
    if (mask != 0 && (host.address.host_order() & mask) == (device.host_order() & mask)) {
      return host;
    }
  }
  return std::nullopt;
}

}  // namespace vexa
