// A fleet of simulated devices in this process, each on its own loopback address, updated at
// once on one boot server. The devices' pauses are real, so each test takes a few seconds.

#include "commands/fleet_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "netboot/boot_sockets.h"
#include "sim/sim_device.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::commands {
namespace {

using vexa::testing::pattern;
using vexa::testing::Suite;
using vexa::testing::TempImage;
using vexa::testing::test_net;
using vexa::testing::test_port;
using vexa::testing::TestNet;

// Records what a front end would show, and raises the stop request on the first phase when asked.
class Recorder final : public FleetObserver {
 public:
  explicit Recorder(StopRequest* stop_on_first_phase = nullptr) : stop_(stop_on_first_phase) {}
  void unit_started(std::size_t) override {}
  void unit_phase(std::size_t, std::string_view) override {
    if (stop_ != nullptr) stop_->raise();
  }
  void unit_progress(std::size_t, unsigned, unsigned) override {}
  void unit_finished(const UnitReport& report) override { reports.push_back(report); }
  void diagnostic(std::size_t, std::string_view) override {}

  std::vector<UnitReport> reports;

 private:
  StopRequest* stop_;
};

struct Fleet {
  // `devices` simulated devices on blocks first..first+devices-1; the host is on the first.
  Fleet(unsigned first, unsigned devices, const std::vector<sim::LinkFaults>& faults = {})
      : host(test_net(Suite::fleet_command, first).host()) {
    for (unsigned i = 0; i < devices; ++i) {
      const TestNet net = test_net(Suite::fleet_command, first + i);
      sim::SimOptions options = vexa::testing::sim_options(net);
      if (i < faults.size()) options.link_faults = faults[i];
      sims.push_back(std::make_unique<sim::SimDevice>(options));
      EXPECT_FALSE(sims.back()->start());
      FleetDevice device;
      device.line = i + 2;
      device.name = "unit-" + std::to_string(i);
      device.mac = net.mac();
      device.address = net.device();
      device.main_image = main.path();
      device.channel_image = channel.path();
      request.devices.push_back(device);
    }
    request.local = host;
    request.jobs = devices;
    settings.trigger_port = test_port(netboot::trigger_port);
    settings.link_port = test_port(link::device_port);
    settings.boot_silence_limit = std::chrono::milliseconds(3000);
  }

  FleetSummary run(Recorder& recorder, const StopRequest* stop = nullptr) {
    netboot::BootSocketsFailure failure;
    std::optional<netboot::BootSockets> sockets =
        netboot::open_boot_sockets(host, vexa::testing::boot_server_ports(), failure);
    EXPECT_TRUE(sockets.has_value()) << netboot::describe(failure, host);
    if (!sockets) return {};
    return run_fleet(request, std::move(*sockets), recorder, settings, stop);
  }

  Ipv4Address host;
  std::vector<std::uint8_t> main_bytes = pattern(150000, 4);
  std::vector<std::uint8_t> channel_bytes = pattern(3000, 5);
  TempImage main{main_bytes};
  TempImage channel{channel_bytes};
  std::vector<std::unique_ptr<sim::SimDevice>> sims;
  FleetRequest request;
  FleetSettings settings;
};

const UnitReport& report_of(const std::vector<UnitReport>& reports, std::size_t unit) {
  for (const UnitReport& report : reports) {
    if (report.unit == unit) return report;
  }
  throw std::logic_error("no report for the unit");
}

TEST(FleetCommand, EveryDeviceGetsItsImagesAndOneRefusingABoardFailsAlone) {
  sim::LinkFaults refusing;
  refusing.commands.push_back({sim::LinkCommand::start, 1u, 0, std::uint8_t{3}});
  Fleet fleet(0, 3, {{}, refusing, {}});
  Recorder recorder;

  const FleetSummary summary = fleet.run(recorder);

  EXPECT_EQ(summary.done, 2u);
  EXPECT_EQ(summary.failed, 1u);
  ASSERT_EQ(recorder.reports.size(), 3u);
  for (const std::size_t unit : {0u, 2u}) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    const UnitReport& report = report_of(recorder.reports, unit);
    EXPECT_EQ(report.outcome, UnitOutcome::done);
    EXPECT_EQ(report.reason, "");
    for (const BoardRecord& board : report.boards)
      EXPECT_EQ(board.result, 0u);
    for (unsigned board = 0; board < 4; ++board) {
      EXPECT_EQ(fleet.sims[unit]->channel_image(board), fleet.channel_bytes);
    }
    EXPECT_EQ(fleet.sims[unit]->boot_report().image, fleet.main_bytes);
  }
  const UnitReport& failed = report_of(recorder.reports, 1);
  EXPECT_EQ(failed.outcome, UnitOutcome::failed);
  EXPECT_NE(failed.boards[1].result, 0u);
  EXPECT_EQ(failed.boards[4].result, 0u);  // a failed channel board never stops the run
  EXPECT_NE(failed.reason.find("channel board 2"), std::string::npos) << failed.reason;
  // One digest for one file, whichever unit reports it.
  EXPECT_EQ(failed.main_sha256, report_of(recorder.reports, 0).main_sha256);
  EXPECT_EQ(failed.main_sha256.size(), 64u);
}

TEST(FleetCommand, AStopEndsEveryUnitAndEachIsReported) {
  Fleet fleet(4, 3);
  fleet.request.jobs = 2;  // the third unit has not begun when the stop comes
  StopRequest stop;
  Recorder recorder(&stop);

  const FleetSummary summary = fleet.run(recorder, &stop);

  EXPECT_EQ(summary.stopped, 3u);
  ASSERT_EQ(recorder.reports.size(), 3u);
  for (const UnitReport& report : recorder.reports) {
    EXPECT_EQ(report.outcome, UnitOutcome::stopped);
    EXPECT_FALSE(report.boards[4].result.has_value());  // no main board was triggered
  }
  for (const auto& sim : fleet.sims)
    EXPECT_EQ(sim->boot_report().triggers, 0u);
}

// The images are checked when the devices file is read; one emptied after that is read empty by
// the run, and its unit fails with the reason before its device hears anything.
TEST(FleetCommand, AUnitWhoseMainImageIsEmptyFailsBeforeItsDeviceIsTouched) {
  Fleet fleet(3, 1);
  const TempImage empty({});
  fleet.request.devices[0].main_image = empty.path();
  Recorder recorder;

  const FleetSummary summary = fleet.run(recorder);

  EXPECT_EQ(summary.failed, 1u);
  ASSERT_EQ(recorder.reports.size(), 1u);
  const UnitReport& report = recorder.reports[0];
  EXPECT_EQ(report.outcome, UnitOutcome::failed);
  EXPECT_EQ(report.reason, empty.path().string() +
                               " holds 0 bytes: the main board would be left with no firmware");
  for (const BoardRecord& board : report.boards)
    EXPECT_FALSE(board.result.has_value());
  EXPECT_EQ(fleet.sims[0]->connect_requests(), 0u);
  EXPECT_EQ(fleet.sims[0]->boot_report().triggers, 0u);
}

}  // namespace
}  // namespace vexa::commands
