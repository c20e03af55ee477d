#include "platform/ipv4_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <string>

namespace vexa {

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view text) {
  // inet_pton wants a terminated string and stops at the first NUL, so a NUL inside the text
  // would hide what follows it ("1.2.3.4\0junk" read as 1.2.3.4). A NUL is no part of a
  // dotted quad: such text is refused whole. 15 characters hold the longest dotted quad.
  if (text.size() > 15 || text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string terminated(text);
  in_addr address{};
  if (inet_pton(AF_INET, terminated.c_str(), &address) != 1) return std::nullopt;
  return from_network_order(address.s_addr);
}

std::uint32_t Ipv4Address::network_order() const {
  return htonl(value_);
}

Ipv4Address Ipv4Address::from_network_order(std::uint32_t network) {
  return Ipv4Address{ntohl(network)};
}

std::string Ipv4Address::to_string() const {
  return std::to_string(octet(0)) + '.' + std::to_string(octet(1)) + '.' +
         std::to_string(octet(2)) + '.' + std::to_string(octet(3));
}

std::string to_string(const Endpoint& endpoint) {
  return endpoint.address.to_string() + ':' + std::to_string(endpoint.port);
}

}  // namespace vexa
