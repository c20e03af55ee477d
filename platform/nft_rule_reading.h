#pragma once
// One nftables rule, as `nft -j` lists it, read against one datagram the network boot needs:
// whether the datagram meets the rule's conditions (yes, no, or cannot tell) and what the rule
// then does with it. Only firewall_rules.cpp reads rules; this is its inner step, apart so the
// walk through the chains stays short.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::nft {

enum class Truth { no, yes, unknown };

// What a rule does with a datagram that meets its conditions. `none`: it goes on to the next
// rule (a counter, a log line). `unknown`: the rule passes it somewhere this reading does not
// follow (a jump, a goto, a queue) or decides by a map it cannot read.
enum class Decision { none, accept, drop, unknown };

// The datagram as the rules see it: its destination port (a single port, or the range its port
// is drawn from), whether it opens a conversation (conntrack's state new) or answers one this
// host began (established), and the interface it comes in on (empty when not known).
struct Datagram {
  std::uint16_t first_port = 0;
  std::uint16_t last_port = 0;
  bool opens_conversation = false;
  std::string_view interface_name;
};

struct RuleReading {
  Truth applies = Truth::yes;  // whether the datagram meets every condition of the rule
  Decision decision = Decision::none;
  // What could not be read, in plain words: "a match on ip saddr", "jumps to chain allowed".
  std::vector<std::string> unread;
};

// `expressions` is the rule's "expr" array.
RuleReading read_rule(const nlohmann::json& expressions, const Datagram& datagram);

}  // namespace vexa::nft
