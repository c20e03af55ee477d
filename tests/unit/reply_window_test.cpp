// The command link's reply window, told made-up times: which datagram is the reply, and when the
// one wait is over.

#include "link/reply_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexa::link {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

const Ipv4Address device{192, 168, 1, 200};
// Sends from the same port as the device, so when its datagrams are dropped the address alone is
// the cause.
const Ipv4Address neighbour{192, 168, 1, 77};
constexpr std::uint16_t link_port = 10;

// A datagram read at `at` after the window opened, and the verdict on it.
struct Datagram {
  milliseconds at;
  Endpoint from;
  std::size_t length;
  bool truncated;
  WindowVerdict verdict;
};

// A look at the deadline at `at`: whether the window is over, and how much of it is left.
struct Deadline {
  milliseconds at;
  bool over;
  milliseconds left;
};

using Event = std::variant<Datagram, Deadline>;

// The truncated flag is derived from the length: 64 bytes just fit the frame and give false, 65
// give true.
Datagram from_device(milliseconds at, std::size_t length, WindowVerdict verdict) {
  return {at, {device, link_port}, length, length > frame_size, verdict};
}

Datagram from_neighbour(milliseconds at, WindowVerdict verdict, std::size_t length = 64) {
  return {at, {neighbour, link_port}, length, length > frame_size, verdict};
}

// A neighbour chatting every 200 ms from the moment the window opens until `until`.
std::vector<Event> chatter(milliseconds until) {
  std::vector<Event> events;
  for (milliseconds at = 0ms; at < until; at += 200ms)
    events.emplace_back(from_neighbour(at, WindowVerdict::ignored));
  return events;
}

// Appends without sorting by time, so events are judged in the order written.
std::vector<Event> joined(std::vector<Event> first, const std::vector<Event>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

struct WindowCase {
  std::string name;
  // An empty address stands for a device that is not known; no sender can then match it.
  std::optional<Ipv4Address> device;
  std::vector<Event> events;
};

// The rows also fix the order of the checks. Time comes first: a stranger at 3000 ms is timed_out,
// not ignored. The sender comes before the length: a stranger's 1500 bytes are ignored, not
// too_long. The end itself is outside the window, so 2999 ms leaves 1 ms and 3000 ms leaves none.
TEST(ReplyWindow, JudgesEachDatagramAndDeadlineByTheTimeItComes) {
  const WindowCase cases[] = {
      {"the device's reply at 2999 ms is taken",
       device,
       {from_device(2999ms, 6, WindowVerdict::reply), Deadline{2999ms, false, 1ms}}},
      {"at 3000 ms the window is over and the reply comes too late",
       device,
       {Deadline{3000ms, true, 0ms}, from_device(3000ms, 6, WindowVerdict::timed_out)}},
      {"strangers every 200 ms for 3 s do not stretch the window", device,
       joined(chatter(3000ms), {Deadline{2800ms, false, 200ms}, Deadline{3000ms, true, 0ms},
                                from_neighbour(3000ms, WindowVerdict::timed_out),
                                from_device(3200ms, 6, WindowVerdict::timed_out)})},
      {"a stranger first, then the device within the window",
       device,
       {from_neighbour(10ms, WindowVerdict::ignored), from_device(20ms, 3, WindowVerdict::reply)}},
      {"the device may answer from any port",
       device,
       {Datagram{5ms, {device, 49152}, 1, false, WindowVerdict::reply},
        Datagram{5ms, {device, 10}, 1, false, WindowVerdict::reply}}},
      {"an empty reply is a good read", device, {from_device(1ms, 0, WindowVerdict::reply)}},
      {"64 bytes fill the reply frame, 65 are more than a reply",
       device,
       {from_device(1ms, 64, WindowVerdict::reply), from_device(1ms, 65, WindowVerdict::too_long)}},
      {"a stranger's oversized datagram is only dropped",
       device,
       {from_neighbour(1ms, WindowVerdict::ignored, 1500)}},
      {"with no device address nothing is the reply and the window runs out",
       std::nullopt,
       {from_device(1ms, 6, WindowVerdict::ignored), Deadline{2999ms, false, 1ms},
        Deadline{3000ms, true, 0ms}}},
  };
  // An opening time well away from the clock's zero shows that the window counts from when it
  // opened; times taken from zero would all be hours off.
  const Clock::time_point opened = Clock::time_point{} + 5h;
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is const, so its answers come from the times passed in and one window can serve
    // all events of a row. The rows' times need receive_timeout to be 3000 ms.
    const ReplyWindow window(c.device, opened, receive_timeout);
    EXPECT_EQ(window.end(), opened + receive_timeout);
    for (const Event& event : c.events) {
      if (const auto* datagram = std::get_if<Datagram>(&event)) {
        // Adds the event's time in milliseconds to the case name, as several events of one case
        // can share the same verdict.
        SCOPED_TRACE(datagram->at.count());
        EXPECT_EQ(window.on_datagram(datagram->from, datagram->length, datagram->truncated,
                                     opened + datagram->at),
                  datagram->verdict);
      } else {
        const Deadline& deadline = std::get<Deadline>(event);
        SCOPED_TRACE(deadline.at.count());
        EXPECT_EQ(window.over(opened + deadline.at), deadline.over);
        // At or after the end the time left is 0 ms, not a negative value.
        EXPECT_EQ(window.left(opened + deadline.at), deadline.left);
      }
    }
    // Whatever was dropped, the window ends where it began to end.
    EXPECT_EQ(window.end(), opened + receive_timeout);
  }
}

}  // namespace
}  // namespace vexa::link
