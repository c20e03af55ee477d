#pragma once
// Waits until one of several sockets has a datagram to read, or a time-out passes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <system_error>

namespace vexa {

class UdpSocket;

struct Readiness {
  std::error_code error;
  // Bit i is set when the i-th socket of the list is readable; 0 after a time-out.
  std::uint32_t ready = 0;
  bool is_ready(unsigned index) const { return (ready >> index) & 1u; }
  bool timed_out() const { return !error && ready == 0; }
};

inline constexpr std::size_t max_waited_sockets = 32;

// Null entries and closed sockets are skipped (their bit stays clear). At most
// max_waited_sockets; those past it are never reported.
Readiness wait_readable(std::span<const UdpSocket* const> sockets,
                        std::chrono::milliseconds timeout);
inline Readiness wait_readable(std::initializer_list<const UdpSocket*> sockets,
                               std::chrono::milliseconds timeout) {
  return wait_readable(std::span<const UdpSocket* const>(sockets.begin(), sockets.size()), timeout);
}

}  // namespace vexa
