#pragma once
// Waits until one of several sockets has a datagram to read, or a time-out passes, or a wake
// event is raised from another thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <system_error>
#include <vector>

namespace vexa {

class UdpSocket;
class WakeEvent;

// A wait over any number of sockets, kept from one wait to the next so that a loop that waits
// per datagram allocates nothing once its set has stopped growing.
class SocketWait {
 public:
  SocketWait();
  ~SocketWait();
  SocketWait(SocketWait&&) noexcept;
  SocketWait& operator=(SocketWait&&) noexcept;

  // Waits until one of `sockets` is readable, `wake` (which may be null) is raised, or `timeout`
  // passes. Null entries and closed sockets are skipped. An error condition on a socket counts
  // as readable: the receive that follows reports it.
  std::error_code wait(std::span<const UdpSocket* const> sockets, std::chrono::milliseconds timeout,
                       const WakeEvent* wake = nullptr);
  // After a wait: whether the index-th socket of its list is readable, and whether the wake
  // event was raised (it stays raised until cleared).
  bool is_ready(std::size_t index) const { return index < ready_.size() && ready_[index] != 0; }
  bool woken() const { return woken_; }
  bool any() const { return any_; }

 private:
  struct Entry;  // the system's own record of one waited handle
  std::vector<Entry> polled_;
  std::vector<std::size_t> index_of_;
  std::vector<std::uint8_t> ready_;
  bool woken_ = false;
  bool any_ = false;
};

// The outcome of a wait on a few sockets.
struct Readiness {
  std::error_code error;
  // Bit i is set when the i-th socket of the list is readable; 0 after a time-out.
  std::uint32_t ready = 0;
  bool is_ready(unsigned index) const { return (ready >> index) & 1u; }
  bool timed_out() const { return !error && ready == 0; }
};

// For a few sockets named on the spot: at most max_waited_sockets (those past it are never
// reported). A wait over more, or one repeated per datagram, is a SocketWait.
inline constexpr std::size_t max_waited_sockets = 32;
Readiness wait_readable(std::span<const UdpSocket* const> sockets,
                        std::chrono::milliseconds timeout);
inline Readiness wait_readable(std::initializer_list<const UdpSocket*> sockets,
                               std::chrono::milliseconds timeout) {
  return wait_readable(std::span<const UdpSocket* const>(sockets.begin(), sockets.size()), timeout);
}

}  // namespace vexa
