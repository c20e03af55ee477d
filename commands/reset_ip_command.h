#pragma once
// Reset IP Address: tells the device named by its MAC to forget its IP address. The IP reset
// packet (six 0xAB bytes, then the MAC four times) goes to the limited broadcast address from
// every IPv4 address of the host, so it reaches the device whichever network it sits on and
// whatever address it holds. Needs no connection.

#include <cstdint>
#include <vector>

#include "display/display_operations.h"
#include "netboot/boot_trigger.h"
#include "platform/host_addresses.h"
#include "platform/log_sink.h"

namespace vexa::commands {

inline constexpr std::uint16_t ip_reset_port = 9;

// Sends one packet from each address (port `port`) to 255.255.255.255:`port`, skipping 0.0.0.0
// and 127.0.0.1; an address whose socket cannot be opened, bound or set up is passed over.
// Returns the number of addresses that sent the whole packet.
unsigned broadcast_ip_reset(const netboot::MacAddress& mac,
                            const std::vector<HostAddress>& addresses,
                            std::uint16_t port = ip_reset_port, const LogSink& log = {});

// The Reset IP Address button (control 1043): the MAC check, the broadcast from every host
// address, then "IP Reset Packet sent!" when at least one address sent it, or a warning that none
// could. Returns the number of addresses that sent.
unsigned run_reset_ip(DisplayOperations& display, const LogSink& log = {},
                      std::uint16_t port = ip_reset_port);

}  // namespace vexa::commands
