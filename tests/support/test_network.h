#pragma once
// Addresses and ports for tests on loopback. Each test takes its own 127.0.0.x address so tests
// can run in parallel; the device's own ports need root, so unprivileged runs move them up.

#include <unistd.h>

#include <cstdint>

#include "platform/ipv4_address.h"

namespace vexa::testing {

inline bool running_as_root() {
  return geteuid() == 0;
}

inline std::uint16_t test_port(std::uint16_t protocol_port) {
  return running_as_root() ? protocol_port : static_cast<std::uint16_t>(20000 + protocol_port);
}

inline Ipv4Address loopback(std::uint8_t last_octet) {
  return {127, 0, 0, last_octet};
}

}  // namespace vexa::testing
