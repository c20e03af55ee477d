// A fleet unit's record as the report file and the JSON event carry it.

#include "cli/fleet_report.h"

#include <gtest/gtest.h>

namespace vexa::cli {
namespace {

using namespace std::chrono_literals;

commands::FleetDevice device() {
  commands::FleetDevice unit;
  unit.name = "bench \"7\", left";
  unit.mac = {0x02, 0, 0, 0, 0, 0x0A};
  unit.address = {192, 168, 1, 207};
  unit.main_image = "/images/VEXAmain.bin";
  unit.channel_image = "/images/VEXAchan.bin";
  return unit;
}

commands::UnitReport failed_report() {
  commands::UnitReport report;
  report.outcome = commands::UnitOutcome::failed;
  report.reason = "channel board 2: ERR_PGM02 (result 1)\nmain board: silent";
  report.main_sha256 = "ab";
  report.channel_sha256 = "cd";
  const auto epoch = std::chrono::system_clock::time_point{};
  report.started = epoch + 1781531101123ms;  // 2026-06-15T13:45:01.123Z
  report.ended = report.started + 4500ms;
  report.boards[0] = {0, 18ms};
  report.boards[1] = {1, 20ms};  // boards 2 and 3 never reached, the main board silent
  report.boards[4] = {6, 3000ms};
  report.blocks_resent = 2;
  return report;
}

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
