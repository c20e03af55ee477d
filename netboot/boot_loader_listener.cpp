#include "netboot/boot_loader_listener.h"

#include <algorithm>

#include "netboot/bootp.h"

namespace vexa::netboot {
namespace {

Ipv4Address address_at(std::span<const std::uint8_t, bootp::message_size> message,
                       std::size_t offset) {
  return Ipv4Address{message[offset], message[offset + 1], message[offset + 2],
                     message[offset + 3]};
}

// The server name up to its terminator, which the test of a boot loader's request has found
// inside the field.
std::string server_name(std::span<const std::uint8_t, bootp::message_size> message) {
  const auto field = message.subspan(bootp::sname, bootp::sname_size);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return {field.begin(), end};
}

}  // namespace

bool BootLoaderListener::take(std::span<const std::uint8_t> datagram, const Endpoint& from,
                              Clock::time_point now) {
  // A longer datagram is read as its first 300 bytes: DHCP lets the vendor field grow, and the
  // fields that matter here all lie before it.
  if (datagram.size() < bootp::message_size) return false;
  const auto message = datagram.first<bootp::message_size>();
  const std::optional<MacAddress> mac = bootp::boot_loader_mac(message);
  if (!mac) return false;
  const Ipv4Address client = address_at(message, bootp::ciaddr);
  const Ipv4Address address = client != Ipv4Address::any() ? client : from.address;

  const auto known =
      std::find_if(table_.begin(), table_.end(),
                   [&](const AskingBootLoader& loader) { return loader.mac == *mac; });
  if (known != table_.end()) {
    known->server_name = server_name(message);
    known->address = address;
    ++known->requests;
    known->last = now;
    return true;
  }
  if (table_.size() >= most_boot_loaders) return false;
  table_.push_back({*mac, server_name(message), address, 1, now, now});
  return true;
}

}  // namespace vexa::netboot
