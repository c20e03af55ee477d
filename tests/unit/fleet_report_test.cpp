// A fleet unit's record as the report file and the JSON event carry it.

#include "cli/fleet_report.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "commands/fleet_report.h"

namespace vexa::cli {
namespace {

using namespace std::chrono_literals;
using commands::csv_header;
using commands::csv_row;
using commands::open_report;
using commands::ReportFile;

// The name holds both a comma and double quotes, the characters that force a CSV field into
// quotes, and the MAC ends in 0x0A, so a row must print that byte as two upper-case digits.
commands::FleetDevice device() {
  commands::FleetDevice unit;
  unit.name = "bench \"7\", left";
  unit.mac = {0x02, 0, 0, 0, 0, 0x0A};
  unit.address = {192, 168, 1, 207};
  unit.main_image = "/images/VEXAmain.bin";
  unit.channel_image = "/images/VEXAchan.bin";
  return unit;
}

// A failed run that stopped being tidy on purpose: the reason spans two lines, and entries 2 and 3
// of boards keep their defaults, which stand for boards the run never reached. Entries 0 to 3 are
// the channel boards and entry 4 is the main board, the order the CSV columns and the JSON array
// follow.
commands::UnitReport failed_report() {
  commands::UnitReport report;
  report.outcome = commands::UnitOutcome::failed;
  report.reason = "channel board 2: ERR_PGM02 (result 1)\nmain board: silent";
  report.main_sha256 = "ab";
  report.channel_sha256 = "cd";
  const auto epoch = std::chrono::system_clock::time_point{};
  report.started = epoch + 1781531101123ms;  // 2026-06-15T13:45:01.123Z
  // 4500 ms after 13:45:01.123 gives 13:45:05.623, so the end time checks that seconds carry and
  // milliseconds keep three digits.
  report.ended = report.started + 4500ms;
  report.boards[0] = {0, 18ms};
  report.boards[1] = {1, 20ms};  // boards 2 and 3 never reached, the main board silent
  report.boards[4] = {6, 3000ms};
  report.blocks_resent = 2;
  return report;
}

// Quotes inside the name are doubled and the reason's line feed stays inside its quotes, so one
// record may cover two lines of text. Between channel 2's 20 and the main board's 6 lie four empty
// fields, a result and a time for each of channel boards 3 and 4: an unreached board must not read
// as result 0, which means success.
TEST(FleetReport, CsvQuotesWhatWouldBreakARowAndLeavesUnreachedBoardsEmpty) {
  EXPECT_EQ(csv_header(),
            "name,mac,device_ip,outcome,reason,main_image,main_sha256,channel_image,"
            "channel_sha256,started,ended,channel1,channel1_ms,channel2,channel2_ms,channel3,"
            "channel3_ms,channel4,channel4_ms,main,main_ms,blocks_resent\r\n");
  EXPECT_EQ(csv_row(device(), failed_report()),
            "\"bench \"\"7\"\", left\",02-00-00-00-00-0A,192.168.1.207,failed,"
            "\"channel board 2: ERR_PGM02 (result 1)\nmain board: silent\","
            "/images/VEXAmain.bin,ab,/images/VEXAchan.bin,cd,2026-06-15T13:45:01.123Z,"
            "2026-06-15T13:45:05.623Z,0,18,1,20,,,,,6,3000,2\r\n");
}

// The report still carries blocks_resent = 2 from failed_report(), yet the row leaves it out,
// because the count belongs to the main board's boot. Seven empty fields follow channel 2's 20:
// two each for channel 3, channel 4 and the main board, then the count.
TEST(FleetReport, AMainBoardNeverReachedHasNoBlocksResent) {
  commands::UnitReport report = failed_report();
  report.boards[4] = {};
  const std::string row = csv_row(device(), report);
  EXPECT_TRUE(row.ends_with(",0,18,1,20,,,,,,,\r\n")) << row;
}

// The text of a file; empty when there is none.
std::string contents(const std::filesystem::path& path) {
  // Binary mode keeps \r\n and a bare \n apart, which the comparisons below depend on.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each case puts a file in place, opens it as a report, adds one row if it was accepted, and
// compares the bytes on disk.
TEST(FleetReport, AReportFileKeepsEarlierRunsAndRefusesAnotherHeader) {
  // The process id keeps two test runs on one machine from sharing the file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vexa-report-" + std::to_string(getpid()) + ".csv");
  const std::string row = csv_row(device(), failed_report());
  const std::string header = csv_header();
  // Swaps the two bytes of \r\n for a single \n, as an editor might on saving.
  const std::string bare_header = header.substr(0, header.size() - 2) + "\n";
  struct Case {
    const char* what;
    std::optional<std::string> before;  // none: no file
    std::string after;                  // the file once a row is written; empty: refused
  };
  // An accepted file gains a header only when it has no content, and an unfinished last row is
  // closed with \r\n before the new one, so "unit-a,02" does not run into it. The header must
  // match as a whole: one that merely begins like ours, or stops early, is refused.
  const Case cases[] = {
      {"no file", std::nullopt, header + row},
      {"an empty file", "", header + row},
      {"an earlier run's rows", header + row, header + row + row},
      {"a header saved with bare line feeds", bare_header + row, bare_header + row + row},
      {"a row cut short", header + "unit-a,02", header + "unit-a,02\r\n" + row},
      {"another program's file", "a,b\r\n1,2\r\n", ""},
      {"a header with a column more", header.substr(0, header.size() - 2) + ",x\r\n", ""},
      {"a header cut short", "name,mac\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    // An empty string still creates a file of zero bytes; only nullopt leaves the path without
    // one.
    if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
    {
      // The inner block destroys report before contents() reads the path, since a row written with
      // fputs may wait in the stream's buffer until the stream is closed.
      const ReportFile report = open_report(path.string());
      if (c.after.empty()) {
        EXPECT_EQ(report.file, nullptr);
        EXPECT_TRUE(report.refused.starts_with("its first line is not")) << report.refused;
      } else {
        ASSERT_NE(report.file, nullptr) << report.refused;
        std::fputs(row.c_str(), report.file.get());
      }
    }
    // A refused file must come out byte for byte as it went in.
    EXPECT_EQ(contents(path), c.after.empty() ? c.before.value_or("") : c.after);
  }
  // Two runs one after the other: both runs' rows are kept, beneath one header.
  std::filesystem::remove(path);
  for (int run = 0; run < 2; ++run) {
    const ReportFile report = open_report(path.string());
    ASSERT_NE(report.file, nullptr);
    std::fputs(row.c_str(), report.file.get());
  }
  EXPECT_EQ(contents(path), header + row + row);
  std::filesystem::remove(path);
  // A folder cannot be opened for rows.
  EXPECT_TRUE(open_report(std::filesystem::temp_directory_path().string())
                  .refused.starts_with("cannot be written"));
}

// A board never reached has a null result but still appears, with 0 ms, so the array always has
// five entries. blocks_resent sits on the main board's entry alone. Comparing the dumped text also
// pins the order of the keys, which ordered_json keeps as inserted.
TEST(FleetReport, JsonEventNamesEveryBoardAndNullsThoseNeverReached) {
  const nlohmann::ordered_json event = unit_json(device(), failed_report());
  EXPECT_EQ(event["event"], "unit");
  EXPECT_EQ(event["outcome"], "failed");
  EXPECT_EQ(event["started"], "2026-06-15T13:45:01.123Z");
  EXPECT_EQ(
      event["boards"].dump(),
      R"([{"board":"channel 1","result":0,"ms":18},{"board":"channel 2","result":1,"ms":20},)"
      R"({"board":"channel 3","result":null,"ms":0},{"board":"channel 4","result":null,"ms":0},)"
      R"({"board":"main","result":6,"ms":3000,"blocks_resent":2}])");
}

}  // namespace
}  // namespace vexa::cli
