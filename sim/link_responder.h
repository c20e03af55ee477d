#pragma once
// The main board's side of the command link: judges one command frame and says what to answer.
// Pure logic, no sockets, so the tests can drive it with byte tables.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/sim_device.h"

namespace vexa::sim {

// The value the board reports in bytes 2..5 of its connect reply (little-endian).
inline constexpr std::uint32_t board_identity = 0x00020001;

struct LinkAnswer {
  bool send = false;
  bool from_stranger_first = false;  // a decoy datagram from another address precedes it
  std::vector<std::uint8_t> datagram;
};

class LinkResponder {
 public:
  explicit LinkResponder(const LinkFaults& faults) : faults_(faults) {}

  LinkAnswer answer(std::span<const std::uint8_t> request);
  unsigned connect_requests() const { return connect_requests_; }

 private:
  LinkAnswer answer_connect();

  LinkFaults faults_;
  unsigned connect_requests_ = 0;
};

}  // namespace vexa::sim
