#pragma once
// What the kernel says about one network interface, as far as a network boot cares: whether it
// is up and has a carrier (a cable and a peer), and how strictly it filters by reverse path.

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

struct InterfaceState {
  bool up = false;              // administratively up (IFF_UP)
  std::optional<bool> carrier;  // nothing when the kernel cannot tell (the interface is down)
  std::string operstate;        // "up", "down", "unknown", "lowerlayerdown", ...
  // How many times the carrier has gone since the interface was made: a drop that is over by
  // the time anyone looks still shows here. Nothing when the kernel does not count.
  std::optional<std::uint64_t> carrier_down_count;
  // The reverse-path filter in force: the larger of the interface's and "all"'s setting.
  // 0 off, 1 strict, 2 loose; nothing when it cannot be read.
  std::optional<int> rp_filter;
};

// Reads /sys/class/net/NAME and /proc/sys/net/ipv4/conf/{all,NAME}; nothing when the interface
// does not exist.
std::optional<InterfaceState> interface_state(const std::string& name);

}  // namespace vexa
