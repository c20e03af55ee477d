// Recover for a fleet on loopback: of two devices, the one whose boot loader asks is served its
// main image and the one that never asks is not finished, each with its record. The devices use
// this program's own blocks (see test_network.h).

#include "commands/recover_fleet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "commands/preflight.h"
#include "netboot/boot_sockets.h"
#include "sim/sim_device.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::commands::recover_fleet_test {
namespace {

using namespace std::chrono_literals;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::test_port;

// This file's blocks, after those of recover_command_test.cpp and boot_loader_listen_test.cpp.
constexpr unsigned fleet_block = 6;
constexpr unsigned empty_image_block = 7;
constexpr unsigned jobs_block = 8;

// Calls come one at a time (the run locks around its observer).
class Recorder final : public FleetObserver {
 public:
  void unit_started(std::size_t) override { most_at_once = std::max(most_at_once, ++waiting); }
  void unit_phase(std::size_t, std::string_view) override {}
  void unit_progress(std::size_t, unsigned, unsigned) override {}
  void unit_finished(const UnitReport& report) override {
    if (report.boards[main_board].result) --waiting;  // it had started
    reports.push_back(report);
  }
  void diagnostic(std::size_t, std::string_view) override {}

  std::vector<UnitReport> reports;
  unsigned waiting = 0;
  unsigned most_at_once = 0;  // units waiting for their boot loaders at the same time
};

// The run on boot sockets and a trigger port of this test's own, with the request's host address.
FleetSummary recover_on_test_ports(const RecoverFleetRequest& request, Recorder& recorder) {
  netboot::BootSocketsFailure failure;
  std::optional<netboot::BootSockets> sockets =
      netboot::open_boot_sockets(request.local, vexa::testing::boot_server_ports(), failure);
  EXPECT_TRUE(sockets.has_value());
  if (!sockets) return {};
  RecoverFleetSettings settings;
  settings.trigger_port = test_port(netboot::trigger_port);
  return run_recover_fleet(request, std::move(*sockets), recorder, settings, nullptr);
}

TEST(RecoverFleet, TheBoardThatAsksIsServedAndTheSilentOneIsNotFinished) {
  const auto net = test_net(Suite::recover_command, fleet_block);
  sim::SimDevice sim(vexa::testing::sim_options(net));
  ASSERT_FALSE(sim.start());
  const std::filesystem::path image = std::filesystem::temp_directory_path() /
                                      ("vexa-recover-fleet-" + std::to_string(getpid()) + ".bin");
  const std::vector<std::uint8_t> bytes = vexa::testing::pattern(1000, 7);
  vexa::testing::write_file(image, bytes);

  RecoverFleetRequest request;
  request.local = net.host();
  request.wait = 1s;
  request.devices = {
      {2, "asks", net.mac(), net.device(), image, {}},
      {3, "silent", {0x02, 0x00, 0x00, 0x00, 0x01, net.block}, {127, 0, net.block, 201}, image, {}},
  };
  Recorder recorder;
  const FleetSummary summary = recover_on_test_ports(request, recorder);
  std::filesystem::remove(image);

  EXPECT_EQ(summary.done, 1u);
  EXPECT_EQ(summary.failed, 0u);
  EXPECT_EQ(summary.stopped, 1u);
  ASSERT_EQ(recorder.reports.size(), 2u);
  std::sort(recorder.reports.begin(), recorder.reports.end(),
            [](const UnitReport& a, const UnitReport& b) { return a.unit < b.unit; });
  const UnitReport& asks = recorder.reports[0];
  EXPECT_EQ(asks.outcome, UnitOutcome::done);
  EXPECT_EQ(asks.boards[main_board].result, 0u);
  EXPECT_FALSE(asks.boards[0].result.has_value());  // no channel board is touched
  EXPECT_EQ(asks.main_sha256.size(), 64u);
  const UnitReport& silent = recorder.reports[1];
  EXPECT_EQ(silent.outcome, UnitOutcome::stopped);
  EXPECT_EQ(silent.reason, no_request_reason);
  EXPECT_EQ(silent.boards[main_board].result, 5u);
  EXPECT_EQ(sim.boot_report().image, bytes);
}

// The images are checked when the devices file is read; one emptied after that is read empty by
// the run, and its unit fails with the reason before its board is triggered.
TEST(RecoverFleet, AUnitWhoseImageIsEmptyFailsBeforeItsBoardIsTriggered) {
  const auto net = test_net(Suite::recover_command, empty_image_block);
  sim::SimDevice sim(vexa::testing::sim_options(net));
  ASSERT_FALSE(sim.start());
  const vexa::testing::TempImage empty({});
  RecoverFleetRequest request;
  request.local = net.host();
  request.wait = 1s;
  request.devices = {{2, "empty", net.mac(), net.device(), empty.path(), {}}};
  Recorder recorder;
  const FleetSummary summary = recover_on_test_ports(request, recorder);

  EXPECT_EQ(summary.failed, 1u);
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].outcome, UnitOutcome::failed);
  EXPECT_EQ(recorder.reports[0].reason, empty_main_image_reason(empty.path()));
  EXPECT_FALSE(recorder.reports[0].boards[main_board].result.has_value());
  EXPECT_EQ(sim.boot_report().triggers, 0u);
}

// --jobs bounds the units served at once, as for a fleet; without it every unit waits at once.
TEST(RecoverFleet, JobsBoundTheUnitsServedAtOnce) {
  const auto net = test_net(Suite::recover_command, jobs_block);
  const vexa::testing::TempImage image(vexa::testing::pattern(1000, 8));
  const struct {
    std::optional<unsigned> jobs;
    unsigned most_at_once;
  } rows[] = {{1, 1}, {2, 2}, {std::nullopt, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.jobs ? std::to_string(*row.jobs) : "all");
    RecoverFleetRequest request;
    request.local = net.host();
    request.wait = 300ms;  // nobody asks: each unit waits this long
    for (std::uint8_t unit = 0; unit < 3; ++unit) {
      request.devices.push_back(
          {2u + unit,
           "unit" + std::to_string(unit),
           MacAddress{0x02, 0x00, 0x00, 0x00, net.block, unit},
           Ipv4Address{127, 0, net.block, static_cast<std::uint8_t>(201 + unit)},
           image.path(),
           {}});
    }
    if (row.jobs) request.jobs = *row.jobs;
    Recorder recorder;
    const FleetSummary summary = recover_on_test_ports(request, recorder);
    EXPECT_EQ(summary.stopped, 3u);
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.most_at_once, row.most_at_once);
  }
}

}  // namespace
}  // namespace vexa::commands::recover_fleet_test
