// The fleet's live block on a terminal: never taller or wider than the terminal, whatever the
// number of units and the length of their names.

#include "cli/fleet_view.h"

#include <gtest/gtest.h>

#include <set>

#include "cli/text_layout.h"

namespace vexa::cli {
namespace {

std::vector<LiveUnit> units(std::size_t count, const std::string& name = "bench 7") {
  return std::vector<LiveUnit>(count, LiveUnit{name, 40, "main board"});
}

TEST(FleetLiveLines, FitTheTerminalAndSayHowManyMoreRun) {
  struct Case {
    std::size_t units;
    std::size_t columns;
    std::size_t rows;
    std::size_t lines;      // how many the block takes
    std::string last_line;  // empty: the last unit's own line
  };
  const Case cases[] = {
      {3, 80, 24, 3, ""},
      {23, 80, 24, 23, ""},  // a row left for the cursor
      {24, 80, 24, 23, "+2 more running"},
      {30, 80, 24, 23, "+8 more running"},
      {30, 80, 2, 1, "+30 more running"},
      {30, 80, 1, 1, "+30 more running"},
      {30, 8, 5, 4, "+27 mor"},
      {0, 80, 24, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.units) + " units on " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    const std::vector<std::string> lines = live_lines(units(c.units), c.columns, c.rows);
    ASSERT_EQ(lines.size(), c.lines);
    for (const std::string& line : lines)
      EXPECT_LT(columns_of(line), c.columns) << line;
    if (!c.last_line.empty()) {
      EXPECT_EQ(lines.back(), c.last_line);
    }
  }
}

TEST(FleetLiveLines, ALongNameIsCutAndTheBarKeepsItsPlace) {
  const std::string long_name(200, 'n');
  std::vector<LiveUnit> running = units(1, long_name);
  running.push_back({"b", 100, "channel 2"});
  for (const std::size_t columns : {20u, 40u, 80u, 200u, 400u}) {
    const std::vector<std::string> lines = live_lines(running, columns, 24);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
      EXPECT_LT(columns_of(line), columns) << line;
  }
  // At 80 columns the names take a third of the line, the long one cut in the middle with a
  // mark; both bars start in the same column.
  const std::vector<std::string> lines = live_lines(running, 80, 24);
  EXPECT_EQ(lines[0], std::string(11, 'n') + "..." + std::string(12, 'n') + " [" +
                          std::string(12, '#') + std::string(20, '.') + "]  40%  main board");
  EXPECT_EQ(lines[1].find('['), lines[0].find('['));
  EXPECT_EQ(lines[1].rfind(']'), lines[0].rfind(']'));
}

// Thirty units whose long names differ only at the end stay apart: each line keeps its number.
TEST(FleetLiveLines, LongNamesThatDifferAtTheEndStayApart) {
  std::vector<LiveUnit> running;
  for (int unit = 1; unit <= 30; ++unit) {
    const std::string number = (unit < 10 ? "0" : "") + std::to_string(unit);
    running.push_back({"unit-with-a-rather-long-name-" + number, 50, "channel 3"});
  }
  for (const std::size_t columns : {40u, 60u, 80u}) {
    SCOPED_TRACE(columns);
    const std::vector<std::string> lines = live_lines(running, columns, 40);
    ASSERT_EQ(lines.size(), 30u);
    std::set<std::string> names;
    for (std::size_t unit = 0; unit < 30; ++unit) {
      const std::string name = lines[unit].substr(0, lines[unit].find(" ["));
      EXPECT_NE(name.find("..."), std::string::npos) << name;
      EXPECT_TRUE(name.starts_with("unit-")) << name;
      EXPECT_TRUE(name.ends_with(running[unit].name.substr(running[unit].name.size() - 3))) << name;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), 30u);
  }
  EXPECT_EQ(live_lines(running, 80, 40)[6].substr(0, 27), "unit-with-a...long-name-07 ");
}

}  // namespace
}  // namespace vexa::cli
