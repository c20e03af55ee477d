// The system clock's pause and the stop request that cuts it short.

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa {
namespace {

using namespace std::chrono_literals;

TEST(SystemClock, APauseRunsItsLengthWithoutAStopRequest) {
  Clock& clock = system_clock();
  const Clock::time_point before = clock.now();
  EXPECT_TRUE(clock.pause(30ms, nullptr));
  EXPECT_GE(clock.now() - before, 30ms);
}

TEST(SystemClock, AStopRequestEndsAPause) {
  StopRequest raised_before;
  raised_before.raise();
  EXPECT_FALSE(system_clock().pause(10s, &raised_before));

  // Raised while the pause runs: only the stop request can end a pause of ten seconds with false.
  StopRequest raised_during;
  std::thread raiser([&] {
    std::this_thread::sleep_for(50ms);
    raised_during.raise();
  });
  EXPECT_FALSE(system_clock().pause(10s, &raised_during));
  raiser.join();
}

}  // namespace
}  // namespace vexa
