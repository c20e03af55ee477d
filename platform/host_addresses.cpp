#include "platform/host_addresses.h"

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
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  error.clear();
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
      continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    addresses.push_back({Ipv4Address::from_network_order(address.sin_addr.s_addr), entry->ifa_name,
                         static_cast<int>(if_nametoindex(entry->ifa_name))});
  }
  return addresses;
}

}  // namespace vexa
