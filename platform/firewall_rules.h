#pragma once
// Whether the host's firewall would drop what a network boot needs, read from nftables' rules
// (`nft -j list ruleset`). The reading is a pure function over the JSON text, so it is tested
// with tables of rule sets; only check_firewall() runs nft.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct PortRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

struct FirewallReport {
  bool checked = false;
  std::string not_checked_reason;            // when not checked: why
  std::vector<std::string> dropping_rules;   // rules that drop or reject some of the ports
  std::vector<std::string> dropping_chains;  // base chains whose policy is to drop
};

// Reads the JSON that `nft -j list ruleset` prints. A rule counts as dropping when its verdict
// is drop or reject and it matches a UDP (or any transport) destination port in `ports`, or it
// matches nothing at all, or nothing but UDP. Matches on other fields are not weighed: a rule
// that drops the ports for some sources is still named.
FirewallReport read_nft_ruleset(std::string_view json, std::span<const PortRange> ports);

// Runs nft and reads its rules; not checked when nft is missing or cannot read them.
FirewallReport check_firewall(std::span<const PortRange> ports);

}  // namespace vexa
