#include "sim/main_board_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::sim {
namespace {

using namespace std::chrono_literals;
using TimePoint = MainBoardState::TimePoint;

// Away from the clock's epoch, so nothing leans on a zero.
const TimePoint start = TimePoint{} + 1h;

// A board in its boot loader asks at once, then once an interval, and a trigger hurries the next
// request; the asking stops when a whole image is taken.
TEST(MainBoardState, TheBootLoaderAsksEachIntervalUntilAnImageIsTaken) {
  BoardPlan plan;
  plan.start_in_boot_loader = true;
  plan.request_interval = 500ms;
  MainBoardState board(plan);
  EXPECT_FALSE(board.application_running());
  EXPECT_EQ(board.mode(), BoardMode::boot_loader);

  struct Moment {
    std::chrono::milliseconds at;
    bool trigger;
    bool due;
  };
  const std::vector<Moment> moments{
      {0ms, false, true},                           // none yet: at once
      {100ms, false, false},                        // within the interval of the request at 0
      {499ms, false, false}, {500ms, false, true},  // the interval is over
      {600ms, true, true},                          // a trigger: at once
      {700ms, false, false},                        // the request at 600 counts from there
      {1100ms, false, true},
  };
  for (const Moment& moment : moments) {
    if (moment.trigger) board.triggered();
    const TimePoint now = start + moment.at;
    EXPECT_EQ(board.request_due(now), moment.due) << moment.at.count() << " ms";
    if (board.request_due(now)) board.requested(now);
  }
  board.image_taken();
  EXPECT_TRUE(board.application_running());
  EXPECT_FALSE(board.request_due(start + 1h));
}

// The application asks for nothing on its own, and a trigger changes nothing of that.
TEST(MainBoardState, ARunningApplicationNeverAsksOnItsOwn) {
  MainBoardState board(BoardPlan{});
  EXPECT_TRUE(board.application_running());
  board.triggered();
  EXPECT_FALSE(board.request_due(start));
  EXPECT_FALSE(board.power_fails_at(1));  // no cut planned
}

// The power fails once, at its block; the board stays dark for the planned while, then is back
// in its boot loader with a request due at once, whether it ran its application before or not.
TEST(MainBoardState, APowerCutAtItsBlockComesBackInTheBootLoaderOnce) {
  for (const bool in_boot_loader : {false, true}) {
    BoardPlan plan;
    plan.start_in_boot_loader = in_boot_loader;
    plan.power_cut_block = 40;
    plan.power_back_after = 1s;
    MainBoardState board(plan);
    EXPECT_FALSE(board.power_fails_at(39));
    ASSERT_TRUE(board.power_fails_at(40));
    board.power_cut(start);
    EXPECT_EQ(board.mode(), BoardMode::powered_off);
    EXPECT_FALSE(board.application_running());
    board.triggered();
    EXPECT_FALSE(board.request_due(start + 500ms));  // dark: no request
    EXPECT_FALSE(board.power_back(start + 999ms));
    EXPECT_TRUE(board.power_back(start + 1s));
    EXPECT_FALSE(board.power_back(start + 2s));  // told once
    EXPECT_EQ(board.mode(), BoardMode::boot_loader);
    EXPECT_TRUE(board.request_due(start + 1s));
    EXPECT_FALSE(board.power_fails_at(40));  // the next boot goes through
    board.image_taken();
    EXPECT_TRUE(board.application_running());
  }
}

// A trigger restarts the application into the boot loader, which asks at once and each interval;
// a board with an application to go back to starts it again when its patience runs out, unless
// an image came whole first. A board whose rewriting was cut short has nothing to go back to.
TEST(MainBoardState, ATriggeredBoardAsksUntilServedOrOutOfPatience) {
  enum class Then { served, nothing, power_cut };
  for (const Then then : {Then::served, Then::nothing, Then::power_cut}) {
    SCOPED_TRACE(static_cast<int>(then));
    BoardPlan plan;
    plan.request_interval = 500ms;
    plan.patience = 2s;
    plan.power_cut_block = 40;
    MainBoardState board(plan);
    board.restart(start);
    EXPECT_EQ(board.mode(), BoardMode::boot_loader);
    EXPECT_TRUE(board.request_due(start));
    board.requested(start);
    EXPECT_FALSE(board.request_due(start + 400ms));
    EXPECT_FALSE(board.patience_over(start + 1999ms));
    switch (then) {
      case Then::served:
        board.image_taken();
        EXPECT_FALSE(board.patience_over(start + 1h));
        EXPECT_TRUE(board.application_running());
        break;
      case Then::nothing:
        EXPECT_TRUE(board.patience_over(start + 2s));
        EXPECT_FALSE(board.patience_over(start + 3s));  // told once
        EXPECT_TRUE(board.application_running());
        EXPECT_FALSE(board.request_due(start + 3s));
        break;
      case Then::power_cut:
        ASSERT_TRUE(board.power_fails_at(40));
        board.power_cut(start + 1s);
        EXPECT_TRUE(board.power_back(start + 2s));
        EXPECT_FALSE(board.patience_over(start + 1h));
        EXPECT_EQ(board.mode(), BoardMode::boot_loader);
        break;
    }
  }
}

}  // namespace
}  // namespace vexa::sim
