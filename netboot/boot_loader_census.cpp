#include "netboot/boot_loader_census.h"

#include <algorithm>
#include <array>

#include "netboot/bootp.h"

namespace vexa::netboot {

std::optional<AskingBootLoader> BootLoaderCensus::on_datagram(const BootArrival& arrival,
                                                              BootTime now) {
  if (arrival.socket != BootSocket::bootp || arrival.interface_index != interface_index_) {
    return std::nullopt;
  }
  // A short request is judged as if zeros followed it, as the boot server judges it.
  std::array<std::uint8_t, bootp::message_size> message{};
  std::copy_n(arrival.bytes.begin(), std::min(arrival.bytes.size(), message.size()),
              message.begin());
  const std::optional<MacAddress> mac = bootp::boot_loader_mac(message);
  if (!mac) return std::nullopt;
  const auto known = std::find_if(seen_.begin(), seen_.end(),
                                  [&](const AskingBootLoader& each) { return each.mac == *mac; });
  if (known != seen_.end()) {
    ++known->requests;
    known->last = now;
    known->from = arrival.from;
    return std::nullopt;
  }
  // boot_loader_mac found the name ended inside its field.
  const char* name = reinterpret_cast<const char*>(message.data() + bootp::sname);
  seen_.push_back({*mac, std::string(name), arrival.from, 1, now, now});
  return seen_.back();
}

}  // namespace vexa::netboot
