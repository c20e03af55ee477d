#pragma once
// The rule of the one wait for a reply on the command link, kept apart from the socket and the
// clock so that it can be judged by being told the times.
//
// After each request the link waits one window (3000 ms) for the device's reply. The reply is the
// next datagram from the device's address, whatever its source port: the main board may answer
// from another port than the one it listens on. Datagrams from any other address are dropped and
// the wait goes on, but inside the same window: a chatty neighbour on the LAN must never keep an
// exchange alive past its end. A datagram longer than the 64-byte reply frame is a failure, not a
// reply; an empty one is a good read (the caller keeps its earlier reply bytes).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/command_frame.h"
#include "platform/clock.h"
#include "platform/ipv4_address.h"

namespace vexa::link {

// How long the link waits for each reply.
inline constexpr std::chrono::milliseconds receive_timeout{3000};

enum class [[nodiscard]] WindowVerdict : std::uint8_t{
    reply,      // the device's answer, to be taken
    ignored,    // another sender's datagram: dropped, the window's end stays where it was
    too_long,   // the device sent more than a reply frame holds: the exchange fails
    timed_out,  // the window had closed before the datagram came: the exchange fails
};

class ReplyWindow {
 public:
  using time_point = Clock::time_point;
  using duration = Clock::duration;

  // Opens at `now` for `length`. Without a device address (the device text named none), no
  // datagram is ever the reply and the window can only run out.
  ReplyWindow(std::optional<Ipv4Address> device, time_point now, duration length)
      : device_(device), end_(now + length) {}

  // A datagram of `length` bytes from `from`, read at `now`; `truncated` when it did not fit the
  // buffer it was read into.
  WindowVerdict on_datagram(const Endpoint& from, std::size_t length, bool truncated,
                            time_point now) const {
    if (over(now)) return WindowVerdict::timed_out;
    if (!device_ || from.address != *device_) return WindowVerdict::ignored;
    if (truncated || length > frame_size) return WindowVerdict::too_long;
    return WindowVerdict::reply;
  }

  // Whether the deadline has passed at `now`: the window covers [opened, opened + length).
  bool over(time_point now) const { return now >= end_; }
  // What is left of the window at `now`, zero once it is over.
  duration left(time_point now) const { return over(now) ? duration::zero() : end_ - now; }
  time_point end() const { return end_; }

 private:
  std::optional<Ipv4Address> device_;
  time_point end_;
};

}  // namespace vexa::link
