// The worker that runs the dialogs' commands: one job at a time, a job posted meanwhile refused,
// and the notice of a job's end given once the worker takes the next one, so a command started
// from that notice is never refused as coming too early.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vexa {
namespace {

using namespace std::chrono_literals;

TEST(WorkerThread, RefusesAJobWhileOneRunsAndTakesOneFromTheLastOnesEnd) {
  WorkerThread worker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<bool> taken_from_end;
  std::promise<void> second_ran;
  ASSERT_TRUE(worker.post(
      [released] { released.wait_for(10s); },
      [&] { taken_from_end.set_value(worker.post([&second_ran] { second_ran.set_value(); })); }));
  EXPECT_TRUE(worker.busy());
  EXPECT_FALSE(worker.post([] {}));  // the first still runs
  release.set_value();

  std::future<bool> taken = taken_from_end.get_future();
  ASSERT_EQ(taken.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(taken.get());
  EXPECT_EQ(second_ran.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace vexa
