// The queue that carries a command's display calls from its worker to the Windows dialog's
// user-interface thread: posts and calls run there in the order they came, a call returns what
// the action gave, and detach() frees a waiting worker with its fallback so that the window can
// go while a command still runs.

#include "app/ui_call_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace vexa {
namespace {

using namespace std::chrono_literals;

// Runs what the worker queued, on this (the user-interface) thread, until `done` or 10 s.
void pump_ui_queue(UiCallQueue& queue, const std::atomic<int>& wakes,
                   const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (wakes.load() > 0) queue.run_pending();
    std::this_thread::sleep_for(1ms);
  }
}

TEST(UiCallQueue, RunsPostsAndCallsOfAWorkerInTheirOrderOnTheUserInterfaceThread) {
  std::atomic<int> wakes{0};
  UiCallQueue queue([&] { ++wakes; });
  const std::thread::id ui = std::this_thread::get_id();
  std::string order;
  bool all_on_ui = true;
  std::future<int> answer = std::async(std::launch::async, [&] {
    queue.post([&] {
      order += "a";
      all_on_ui = all_on_ui && std::this_thread::get_id() == ui;
    });
    queue.post([&] { order += "b"; });
    return queue.call<int>(
        [&] {
          order += "c";
          all_on_ui = all_on_ui && std::this_thread::get_id() == ui;
          return 42;
        },
        -1);
  });
  pump_ui_queue(queue, wakes, [&] { return answer.wait_for(0s) == std::future_status::ready; });
  ASSERT_EQ(answer.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(answer.get(), 42);
  EXPECT_EQ(order, "abc");
  EXPECT_TRUE(all_on_ui);
  EXPECT_GE(wakes.load(), 1);
}

TEST(UiCallQueue, OnTheUserInterfaceThreadActsAtOnce) {
  int wakes = 0;
  UiCallQueue queue([&] { ++wakes; });
  int posted = 0;
  queue.post([&] { ++posted; });
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(queue.call<int>([] { return 7; }, -1), 7);
  EXPECT_EQ(wakes, 0);
}

TEST(UiCallQueue, DetachFreesAWaitingCallWithItsFallbackAndDropsWhatComesLater) {
  std::atomic<int> wakes{0};
  UiCallQueue queue([&] { ++wakes; });
  std::future<int> waiting =
      std::async(std::launch::async, [&] { return queue.call<int>([] { return 1; }, -1); });
  // The call is queued (its wake came) but never run: the window went away.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (wakes.load() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  queue.detach();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), -1);

  bool ran = false;
  std::async(std::launch::async, [&] {
    queue.post([&] { ran = true; });
    EXPECT_EQ(queue.call<int>([] { return 1; }, -2), -2);
  }).wait();
  queue.run_pending();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vexa
