// The host's IPv4 addresses on Windows: GetAdaptersAddresses, each unicast address with the
// mask of its on-link prefix, the adapter's friendly name (as UTF-8) and its interface index.

// Winsock's headers in the order they build on each other.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host_addresses.h"

namespace vexa {
namespace {

std::string utf8(const wchar_t* wide) {
  if (wide == nullptr || *wide == L'\0') return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

Ipv4Address mask_of(unsigned prefix_length) {
  if (prefix_length == 0) return Ipv4Address{};
  if (prefix_length >= 32) return Ipv4Address{0xffffffffu};
  return Ipv4Address{~((1u << (32 - prefix_length)) - 1u)};
}

}  // namespace

std::vector<HostAddress> host_ipv4_addresses(std::error_code& error) {
  std::vector<HostAddress> addresses;
  constexpr ULONG flags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list's size is known only by asking; an adapter may come between two calls, so a few
  // rounds are allowed.
  std::vector<unsigned char> storage(16 * 1024);
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int round = 0; round < 4 && result == ERROR_BUFFER_OVERFLOW; ++round) {
    ULONG size = static_cast<ULONG>(storage.size());
    result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) storage.resize(size);
  }
  if (result == ERROR_NO_DATA) {
    error.clear();
    return addresses;
  }
  if (result != NO_ERROR) {
    error = {static_cast<int>(result), std::system_category()};
    return addresses;
  }
  error.clear();
  for (const IP_ADAPTER_ADDRESSES* adapter =
           reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(storage.data());
       adapter != nullptr; adapter = adapter->Next) {
    const bool loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    std::string name = utf8(adapter->FriendlyName);
    if (name.empty() && adapter->AdapterName != nullptr) name = adapter->AdapterName;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
         unicast != nullptr; unicast = unicast->Next) {
      const SOCKET_ADDRESS& socket_address = unicast->Address;
      if (socket_address.lpSockaddr == nullptr || socket_address.lpSockaddr->sa_family != AF_INET)
        continue;
      sockaddr_in address{};
      std::memcpy(&address, socket_address.lpSockaddr, sizeof address);
      addresses.push_back({Ipv4Address::from_network_order(address.sin_addr.s_addr),
                           mask_of(unicast->OnLinkPrefixLength), name,
                           static_cast<int>(adapter->IfIndex), loopback});
    }
  }
  return addresses;
}

}  // namespace vexa
