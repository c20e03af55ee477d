#pragma once
// The "TTD" text of status pane 1: the time a board took, from a monotonic clock so that a
// change of the wall clock (or midnight) cannot distort it.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vexa::commands {

// "TTD %03d.%03d sec" with whole seconds and milliseconds: 34200 ms reads "TTD 034.200 sec",
// 1234567 ms reads "TTD 1234.567 sec".
std::string elapsed_text(std::uint32_t milliseconds);

class Stopwatch {
 public:
  explicit Stopwatch(const Clock& clock) : clock_(clock), start_(clock.now()) {}
  std::uint32_t milliseconds() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_).count());
  }

 private:
  const Clock& clock_;
  Clock::time_point start_;
};

}  // namespace vexa::commands
