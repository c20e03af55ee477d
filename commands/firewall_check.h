#pragma once
// The host's firewall as a check of the doctor and of the pre-flight: the datagrams a boot needs
// this host to take in, and what the firewall's rules do with them, in one line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/preflight.h"
#include "platform/firewall_rules.h"
#include "platform/host_addresses.h"

namespace vexa::commands {

// What arrives during a boot on `ports`, on `interface_name` (empty when not known). The boot
// loader opens the BOOTP and TFTP conversations; the rest answers what this host sent first.
BootTraffic boot_traffic(const netboot::BootPorts& ports, std::uint16_t link_port,
                         std::string interface_name);

// "firewall": fail when a rule or a chain's policy certainly drops what the boot needs, warn
// when rules this check cannot judge may do so, not checked when the rules cannot be read.
Check firewall_check(const FirewallReport& report);

// The pre-flight's reading: the request's firewall judged on the boot's datagrams arriving on
// the interface that holds the local address. `unjudged_bootp` gets the rules it could not judge
// that may drop the boot loader's BOOTP request: a boot that then hears none names them.
Check preflight_firewall_check(const PreflightRequest& request,
                               const std::optional<HostAddress>& holder,
                               std::vector<FirewallFinding>& unjudged_bootp);

}  // namespace vexa::commands
