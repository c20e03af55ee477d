#pragma once
// Reset IP Address: tells the device named by its MAC to forget its IP address. The IP reset
// packet (six 0xAB bytes, then the MAC four times) goes to the limited broadcast address from
// every IPv4 address of the host, so it reaches the device whichever network it sits on and
// whatever address it holds. Needs no connection.

#include <cstdint>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "display/command_events.h"
#include "platform/host_addresses.h"
#include "platform/log_sink.h"
#include "platform/mac_address.h"

namespace vexa::commands {

inline constexpr std::uint16_t ip_reset_port = 9;

// Lists the addresses the packet is sent from: the host's own table, or in tests a list of
// loopback addresses so that nothing leaves the machine.
using HostAddressProvider = std::function<std::vector<HostAddress>(std::error_code& error)>;

struct ResetIpSettings {
  HostAddressProvider host_addresses = host_ipv4_addresses;
  LogSink log;                         // a line per address: sent, passed over or failed
  std::uint16_t port = ip_reset_port;  // the protocol's own; other values only for tests
};

// Sends one packet from each address (port `port`) to 255.255.255.255:`port`, skipping 0.0.0.0
// and 127.0.0.1; an address whose socket cannot be opened, bound or set up is passed over.
// Returns the number of addresses that sent the whole packet.
unsigned broadcast_ip_reset(const MacAddress& mac, const std::vector<HostAddress>& addresses,
                            std::uint16_t port = ip_reset_port, const LogSink& log = {});

// Reset IP Address: the MAC check, the broadcast from every host address, then "IP Reset Packet
// sent!" when at least one address sent it, or a warning that none could. Returns the number of
// addresses that sent.
unsigned run_reset_ip(const MacAddress& mac, CommandEvents& events,
                      const ResetIpSettings& settings = {});

}  // namespace vexa::commands
