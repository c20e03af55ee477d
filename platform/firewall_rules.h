#pragma once
// Whether the host's firewall lets in what a network boot needs, judged from nftables' rules
// (`nft -j list ruleset`). The judging is a pure function over the JSON text, so it is tested
// with tables of rule sets; only check_firewall() runs nft.
//
// Each datagram the boot needs is followed, as nftables would follow it, through every filter
// base chain it meets on its way in (hooks prerouting and input, families ip and inet), rule by
// rule: a rule whose conditions certainly hold decides, one whose conditions certainly fail is
// passed over, and one with a condition this reading does not know (a named set, a source
// address, a rate limit) or that passes the datagram on (a jump, a goto) may or may not decide.
// A drop that is certain fails the boot; a drop or an accept that only may happen leaves the
// outcome unknown, and what could not be judged is named so the operator can look at it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct PortRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

// A datagram the boot needs this host to take in.
struct BootDatagram {
  std::string label;  // "UDP 67 (BOOTP)"
  PortRange port;     // its destination port, or the range the port is drawn from
  // A request the device begins (conntrack's state new), not an answer to what this host sent
  // first (established): only the former needs a rule that accepts it by port.
  bool opens_conversation = false;
};

struct BootTraffic {
  std::vector<BootDatagram> datagrams;
  // The interface they arrive on, the one holding the local address; empty when not known.
  std::string interface_name;
};

enum class FirewallVerdict {
  ok,            // every datagram is let in
  certain_fail,  // a rule or a chain's policy certainly drops one of them
  uncertain,     // no certain drop, but rules this check could not judge may decide
  not_checked,   // the rules could not be read
};

// A rule or a chain's policy, with the datagrams it drops (or, for one not judged, may drop or
// may let in, and why it could not be judged).
struct FirewallFinding {
  std::string where;  // "inet filter input (handle 7)", or the chain for its policy
  std::vector<std::string> datagrams;  // their labels
  std::string unread;                  // for a rule not judged: what could not be read
};

struct FirewallReport {
  FirewallVerdict verdict = FirewallVerdict::not_checked;
  std::string not_checked_reason;
  std::vector<FirewallFinding> dropping_rules;  // rules that certainly drop or reject
  std::vector<FirewallFinding> closed_chains;   // chains whose drop policy is certainly met
  std::vector<FirewallFinding> unjudged;        // rules that may decide, not judged
};

FirewallReport read_nft_ruleset(std::string_view json, const BootTraffic& traffic);

// Runs nft and judges its rules; not checked when nft is missing or cannot read them.
FirewallReport check_firewall(const BootTraffic& traffic);

}  // namespace vexa
