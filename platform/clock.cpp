#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace vexa {
namespace {

// How often a pause looks at the stop request: short enough that a stop raised by the operator
// ends the pause without a noticeable delay, long enough to cost nothing.
constexpr std::chrono::milliseconds stop_poll{20};

class SystemClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }

  bool pause(duration length, const StopRequest* stop) override {
    const time_point until = now() + length;
    for (;;) {
      if (raised(stop)) return false;
      const duration left = until - now();
      if (left <= duration::zero()) return true;
      std::this_thread::sleep_for(std::min<duration>(left, stop_poll));
    }
  }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace vexa
