#pragma once
// An IPv4 address held in host byte order, converted to and from network order at the socket
// boundary only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

class Ipv4Address {
 public:
  constexpr Ipv4Address() = default;
  constexpr explicit Ipv4Address(std::uint32_t host_order) : value_(host_order) {}
  constexpr Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
      : value_(std::uint32_t{a} << 24 | std::uint32_t{b} << 16 | std::uint32_t{c} << 8 | d) {}

  // Dotted decimal as inet_pton(AF_INET) reads it: exactly four decimal numbers 0..255.
  static std::optional<Ipv4Address> parse(std::string_view text);

  static constexpr Ipv4Address any() { return Ipv4Address{0}; }
  static constexpr Ipv4Address loopback() { return Ipv4Address{127, 0, 0, 1}; }
  static constexpr Ipv4Address limited_broadcast() { return Ipv4Address{0xFFFFFFFFu}; }

  constexpr std::uint32_t host_order() const { return value_; }
  std::uint32_t network_order() const;
  static Ipv4Address from_network_order(std::uint32_t network);
  constexpr std::uint8_t octet(int index) const {
    return static_cast<std::uint8_t>(value_ >> (8 * (3 - index)));
  }
  std::string to_string() const;

  friend constexpr bool operator==(Ipv4Address, Ipv4Address) = default;

 private:
  std::uint32_t value_ = 0;
};

struct Endpoint {
  Ipv4Address address;
  std::uint16_t port = 0;
  friend constexpr bool operator==(const Endpoint&, const Endpoint&) = default;
};

std::string to_string(const Endpoint& endpoint);

}  // namespace vexa
