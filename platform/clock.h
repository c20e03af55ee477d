#pragma once
// Where the commands read the time and take their pauses. The running program uses the system's
// monotonic clock; tests hand in a fake one that moves only when told, so a one-second pause or a
// three-second window costs them no real time.

#include <chrono>

#include "platform/stop_request.h"

namespace vexa {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;

  virtual time_point now() const = 0;
  // Waits for `length`, or less when `stop` (which may be null) is raised meanwhile. True when
  // the whole pause passed, false when the stop request cut it short.
  virtual bool pause(duration length, const StopRequest* stop) = 0;
};

// The monotonic clock of the system: a change of the wall clock cannot move it. Shared by
// everyone; it holds no state.
Clock& system_clock();

}  // namespace vexa
