/*
 * Recognises a boot loader's request in a 300-byte BOOTP message and turns that same message into
 * the answer. boot_loader_mac does all the checking, and is_boot_loader_request only compares the
 * MAC it found. make_reply checks nothing and overwrites the op byte, so a message must be tested
 * before it is turned around.
 */
#include "netboot/bootp.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vexa::netboot::bootp {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

void put_address(std::span<std::uint8_t, message_size> message, std::size_t offset,
                 Ipv4Address address) {
  for (int i = 0; i < 4; ++i)
    message[offset + static_cast<std::size_t>(i)] = address.octet(i);
}

}  // namespace

bool is_boot_loader_request(std::span<const std::uint8_t, message_size> message,
                            const MacAddress& mac) {
  // An empty optional equals no MAC, so a message that fails the checks gives false even when
  // `mac` is all zeros.
  return boot_loader_mac(message) == mac;
}

std::optional<MacAddress> boot_loader_mac(std::span<const std::uint8_t, message_size> message) {
  if (message[op] != boot_request || message[htype] != ethernet ||
      message[hlen] != ethernet_address_length) {
    return std::nullopt;
  }
  // The server name must end inside its own field; a name that runs on is no match.
  const auto field = message.subspan(sname, sname_size);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  if (end == field.end()) return std::nullopt;
  const std::string_view name(reinterpret_cast<const char*>(field.data()),
                              static_cast<std::size_t>(end - field.begin()));
  if (!equal_ignoring_case(name, "stellaris") && !equal_ignoring_case(name, "tiva")) {
    return std::nullopt;
  }
  MacAddress mac{};
  // chaddr is 16 bytes wide (28 to 43); an Ethernet address takes the first six.
  std::copy_n(message.begin() + chaddr, mac.size(), mac.begin());
  return mac;
}

void make_reply(std::span<std::uint8_t, message_size> message, Ipv4Address device,
                Ipv4Address server) {
  message[op] = boot_reply;
  put_address(message, yiaddr, device);
  put_address(message, siaddr, server);
  // sizeof counts the closing zero, so 13 bytes are written and the name ends there whatever the
  // request held in this field.
  std::memcpy(message.data() + file, boot_file_name, sizeof boot_file_name);
}

}  // namespace vexa::netboot::bootp
