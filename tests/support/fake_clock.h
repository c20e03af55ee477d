#pragma once
// A clock for tests that moves only when told: a pause moves it on at once by the whole pause
// (and is written down), so a command's one-second pauses cost a test no real time, and a test
// can put the clock wherever a rule needs it.

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace vexa::testing {

class FakeClock final : public Clock {
 public:
  // Starts well away from the clock's epoch, so that nothing can lean on a zero.
  FakeClock() : now_(time_point{} + std::chrono::hours(1)) {}

  time_point now() const override {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  // Moves the time on, as the passing of `by` would.
  void advance(duration by) {
    const std::lock_guard lock(mutex_);
    now_ += by;
  }

  // Written down in any case; the time moves on by the whole pause unless the stop request was
  // already raised, which is when the system clock's pause would return at once.
  bool pause(duration length, const StopRequest* stop) override {
    const std::lock_guard lock(mutex_);
    pauses_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(length));
    if (raised(stop)) return false;
    now_ += length;
    return true;
  }

  // Every pause asked for, in order.
  std::vector<std::chrono::milliseconds> pauses() const {
    const std::lock_guard lock(mutex_);
    return pauses_;
  }

 private:
  mutable std::mutex mutex_;
  time_point now_;
  std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace vexa::testing
