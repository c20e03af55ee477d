// What every front end of a fleet says alike: the devices file's notes, naming the file on the
// command line and leaving it out in the fleet window, and the sentence that counts the units.

#include "commands/fleet_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_image.h"

namespace vexa::commands {
namespace {

// Collects the text of each note while checking that it is a warning about the devices file. The
// checks are EXPECTs, so a wrong note is reported and the remaining ones are still compared.
std::vector<std::string> details(const std::vector<Check>& checks) {
  std::vector<std::string> found;
  for (const Check& check : checks) {
    EXPECT_EQ(check.name, "devices file");
    EXPECT_EQ(check.verdict, Verdict::warn);
    found.push_back(check.detail);
  }
  return found;
}

// The header gives two different notes: 'site' is a named column the fleet does not use, listed in
// passed_over, while column 4 has no name at all and goes to doubts with its line number. The last
// argument of plan_fleet decides how the file is named in both; an empty one drops the name from
// the sentence.
TEST(FleetSession, NotesNameTheFileWhereTheFrontEndAsksForIt) {
  const testing::TempImage main(testing::pattern(100000));
  const testing::TempImage channel(testing::pattern(6000));
  // Derived from the temporary image's own path, so it lies beside it; it is not a TempImage and
  // has to be removed at the end.
  const std::filesystem::path file =
      std::filesystem::path(main.path()).replace_extension(".devices.csv");
  // The unnamed stream closes at the end of this statement, so the text is on disk before
  // plan_fleet reads it.
  std::ofstream(file) << "site,mac,device_ip,,name\nlab,02-00-00-00-00-01,10.0.0.1,x,a\n";
  const struct {
    std::string shown;
    std::vector<std::string> passed_over;
    std::vector<std::string> doubts;
  } cases[] = {
      {"devices.csv",
       {"column 'site' of devices.csv is passed over: the fleet reads mac, device_ip, name, main "
        "and channel"},
       {"devices.csv line 1: the header leaves column 4 unnamed: its fields are passed over"}},
      {"",
       {"column 'site' is passed over: the fleet reads mac, device_ip, name, main and channel"},
       {"line 1: the header leaves column 4 unnamed: its fields are passed over"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const FleetPlan plan =
        plan_fleet(file.string(), main.path().string(), channel.path().string(), true, c.shown);
    EXPECT_EQ(plan.refused, "");
    EXPECT_EQ(plan.devices.size(), 1u);
    EXPECT_EQ(details(plan.passed_over), c.passed_over);
    EXPECT_EQ(details(plan.doubts), c.doubts);
  }
  // A refused file keeps no devices.
  const FleetPlan refused = plan_fleet(file.string(), std::string("missing.bin"),
                                       channel.path().string(), true, "devices.csv");
  // The same devices file was accepted above; here the missing main image alone brings the
  // refusal, and the unit that was read must not survive it.
  EXPECT_NE(refused.refused, "");
  EXPECT_TRUE(refused.devices.empty());
  std::filesystem::remove(file);
}

// The three counts add up to the total: 7 + 1 + 0 = 8 and 0 + 1 + 2 = 3.
TEST(FleetSession, TallyCountsTheUnits) {
  EXPECT_EQ(fleet_tally(7, 8, "devices updated", 1, 0),
            "7 of 8 devices updated, 1 failed, 0 not finished");
  EXPECT_EQ(fleet_tally(0, 3, "done", 1, 2), "0 of 3 done, 1 failed, 2 not finished");
}

}  // namespace
}  // namespace vexa::commands
