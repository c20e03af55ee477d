// The fleet's live block on a terminal that is resized while it runs, played back on the test
// terminal the end-to-end replay uses (tests/support/terminal_screen.h), which reflows its text to
// the new width as most terminals do. After any shrink and grow, the screen holds the lines
// printed above the block and the block as drawn last, and nothing else: no row of an earlier
// block stays behind.

#include "cli/live_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/fleet_view.h"
#include "tests/support/terminal_screen.h"

namespace vexa::cli::fleet_live_block_test {
namespace {

constexpr std::size_t screen_rows = 24;

std::vector<LiveUnit> running_units(std::size_t count, unsigned percent) {
  std::vector<LiveUnit> units;
  for (std::size_t unit = 1; unit <= count; ++unit)
    units.push_back(
        {"unit-with-a-rather-long-name-0" + std::to_string(unit), percent, "main board"});
  return units;
}

// The fleet view's redraws and lines above the block, each followed by what the screen shows.
class ResizedRun {
 public:
  explicit ResizedRun(std::size_t columns) : screen_(screen_rows, columns), columns_(columns) {}

  void resize(std::size_t columns) {
    screen_.resize(columns);
    columns_ = columns;
  }
  void draw(const std::vector<LiveUnit>& units) {
    drawn_ = live_lines(units, columns_, screen_rows);
    ASSERT_TRUE(screen_.play(block_.draw(drawn_, columns_)));
  }
  // A unit's end printed above the block, as FleetView::say does, and the block again.
  void say(const std::string& line, const std::vector<LiveUnit>& units) {
    ASSERT_TRUE(screen_.play(block_.erase(columns_) + line + "\n"));
    said_.push_back(line);
    draw(units);
  }
  // What the screen should hold: the lines said (a line wider than the terminal in as many rows
  // as it takes), then the block drawn last.
  std::string expected() const {
    std::string text;
    for (const std::string& line : said_) {
      for (std::size_t start = 0; start < line.size(); start += columns_)
        text += line.substr(start, columns_) + "\n";
    }
    for (const std::string& line : drawn_)
      text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    return text;
  }
  std::string contents() const { return screen_.contents(); }
  std::size_t past_top() const { return screen_.past_top(); }

 private:
  testing::TerminalScreen screen_;
  std::size_t columns_;
  LiveBlock block_;
  std::vector<std::string> drawn_;
  std::vector<std::string> said_;
};

TEST(FleetLiveBlock, AfterAShrinkAndAGrowTheScreenHoldsExactlyTheCurrentRows) {
  const struct {
    const char* title;
    std::size_t wide;
    std::size_t narrow;
  } rows[] = {
      {"100 columns, then 60, then 100", 100, 60},
      {"120 columns, then 41 (three rows a line), then 120", 120, 41},
      {"80 columns, then 79 (a column less)", 80, 79},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    ResizedRun run(row.wide);
    run.say("unit-01: started (02-00-00-00-00-01, 192.168.1.200)", running_units(4, 10));
    run.draw(running_units(4, 30));
    EXPECT_EQ(run.contents(), run.expected());

    run.resize(row.narrow);
    run.draw(running_units(4, 50));
    EXPECT_EQ(run.contents(), run.expected());

    run.resize(row.wide);
    run.draw(running_units(4, 70));
    EXPECT_EQ(run.contents(), run.expected());
    EXPECT_EQ(run.past_top(), 0u);
  }
}

// The block also gets shorter across the resize (a unit ended), and a line is said above it
// before the first redraw at the new width.
TEST(FleetLiveBlock, ABlockThatGotShorterLeavesNoRowBelowIt) {
  ResizedRun run(100);
  run.draw(running_units(5, 20));
  run.resize(50);
  run.say("unit-with-a-rather-long-name-05: done after 4.1 s", running_units(3, 60));
  EXPECT_EQ(run.contents(), run.expected());
  run.resize(100);
  run.say("unit-with-a-rather-long-name-03: failed after 6.0 s: channel board 2: ERR_PGM02",
          running_units(1, 90));
  EXPECT_EQ(run.contents(), run.expected());
  EXPECT_EQ(run.past_top(), 0u);
}

// Without a resize a redraw takes off exactly the rows it drew: one per line.
TEST(FleetLiveBlock, CountsTheRowsEachLineTakesAtTheWidthOfNow) {
  LiveBlock block;
  const std::string erase_one = "\x1b[1A\x1b[2K";
  EXPECT_EQ(block.draw({std::string(99, 'a'), "b", ""}, 100),
            "" + std::string(99, 'a') + "\nb\n\n");
  EXPECT_EQ(block.rows_at(100), 3u);
  EXPECT_EQ(block.rows_at(99), 3u);  // a line as wide as the terminal takes one row
  EXPECT_EQ(block.rows_at(98), 4u);
  EXPECT_EQ(block.rows_at(33), 5u);
  std::string three;
  for (int i = 0; i < 3; ++i)
    three += erase_one;
  EXPECT_EQ(block.erase(100), three);
  EXPECT_EQ(block.erase(100), "");  // nothing is drawn any more
}

}  // namespace
}  // namespace vexa::cli::fleet_live_block_test
