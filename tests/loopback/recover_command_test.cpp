// The Recover command against the simulated boot loader on loopback, watched through a recorder
// of its events. The simulated board answers the trigger with its BOOTP request, as a board in
// its boot loader asks on its own; a board that never asks is one whose MAC nobody has. Each
// test has a block of its own (see test_network.h).

#include "commands/recover_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/run_reason.h"
#include "sim/sim_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::commands::recover_command_test {
namespace {

using namespace std::chrono_literals;
using vexa::testing::FakeClock;
using vexa::testing::pattern;
using vexa::testing::RecordingEvents;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;
using vexa::testing::write_file;

// This file's blocks, one per test.
enum Block : unsigned { served_whole, never_asks, stopped_while_waiting, no_image };

struct Recovery {
  explicit Recovery(unsigned block)
      : net(test_net(Suite::recover_command, block)),
        folder(std::filesystem::temp_directory_path() /
               ("vexa-recover-" + std::to_string(getpid()) + "-" + std::to_string(block))),
        main_image(pattern(1000, 3)),
        display(clock),
        sim(vexa::testing::sim_options(net)) {
    std::filesystem::create_directories(folder);
    request.mac = net.mac();
    request.device = net.device();
    request.local = net.host();
    request.main_image = folder / "VEXAmain.bin";
    write_file(request.main_image, main_image);
    settings.boot_ports = vexa::testing::boot_server_ports();
    settings.clock = &clock;
    settings.read_firewall = {};  // the host's firewall is not this test's to judge
    EXPECT_FALSE(sim.start());
  }
  ~Recovery() { std::filesystem::remove_all(folder); }

  RecoverReport run() { return run_recover(request, display, settings, &stop); }

  TestNet net;
  std::filesystem::path folder;
  std::vector<std::uint8_t> main_image;
  FakeClock clock;
  RecordingEvents display;
  sim::SimDevice sim;
  RecoverRequest request;
  RecoverSettings settings;
  StopRequest stop;
};

// The MAIN row as every run opens it: nothing of the channel boards is touched.
const std::vector<std::string> main_row_start{"progress 4 0", "label 4 ",
                                              "pane 0 Programming MAIN BOARD...", "progress 4 1",
                                              "label 4 Updating..."};

std::vector<std::string> with_start(const std::vector<std::string>& rest) {
  std::vector<std::string> events = main_row_start;
  events.insert(events.end(), rest.begin(), rest.end());
  return events;
}

TEST(RecoverCommand, ABootLoaderThatAsksIsServedTheWholeImageWithoutTheCommandLink) {
  Recovery recovery(served_whole);
  const RecoverReport report = recovery.run();
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.stage, RecoverStage::served);
  EXPECT_EQ(report.boot.end, netboot::BootEnd::last_ack);
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(recovery.sim.boot_report().image, recovery.main_image);
  EXPECT_EQ(recovery.sim.connect_requests(), 0u);
  EXPECT_EQ(report.main_image.size, recovery.main_image.size());
  EXPECT_EQ(report.main_image.sha256.size(), 64u);
  EXPECT_EQ(recovery.display.events(),
            with_start({"progress 4 51", "progress 4 102", "label 4 DONE!",
                        "pane 1 TTD 000.000 sec", "pane 0 MAIN BOARD Programmed Succesfully",
                        "box Program|Code Download Successful|information"}));
  EXPECT_EQ(recovery.display.ends(), (std::vector<testing::RecordedEnd>{{4, 0, "DONE!"}}));
  EXPECT_TRUE(recover_reasons(report, recovery.request).empty());
}

// Each run that serves nothing ends its row in "ERROR"; the box is Program's for the same end.
TEST(RecoverCommand, ARunThatServesNothingEndsTheMainRowAsProgramWould) {
  struct Row {
    const char* name;
    Block block;
    std::vector<std::string> after_start;  // empty: the pre-flight refused the run
    netboot::BootEnd end;
    bool stopped;
    std::string reason;
  };
  const std::vector<Row> rows{
      {"a MAC that never asks",
       never_asks,
       {"box Error|Check the MAC Address of the device!|error|unowned", "label 4 ERROR"},
       netboot::BootEnd::gave_up,
       false,
       "no BOOTP request came from MAC 02-00-00-00-01-00 within 1 s: is the board powered and on "
       "this network?"},
      {"a stop while waiting",
       stopped_while_waiting,
       {"label 4 ERROR"},
       netboot::BootEnd::stopped,
       true,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Recovery recovery(row.block);
    // A MAC no simulated board has: nobody answers the trigger.
    recovery.request.mac = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
    if (row.stopped) {
      // The stop comes once the trigger is out, while the run waits the whole default wait.
      recovery.settings.log = [&recovery](std::string_view line) {
        if (line.find("boot trigger sent") != std::string_view::npos) recovery.stop.raise();
      };
    } else {
      recovery.request.wait = 1s;
    }
    const RecoverReport report = recovery.run();
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.stage, RecoverStage::served);
    EXPECT_EQ(report.boot.end, row.end);
    EXPECT_EQ(report.stopped, row.stopped);
    EXPECT_FALSE(report.boot.bootp_answered);
    EXPECT_EQ(recovery.display.events(), with_start(row.after_start));
    EXPECT_FALSE(recovery.sim.boot_report().image.has_value());
    // Boot loaders of other tests beside this one may ask on loopback meanwhile; the line that
    // names them is left out.
    std::vector<std::string> reasons = recover_reasons(report, recovery.request);
    std::erase_if(reasons, [](const std::string& reason) {
      return reason.starts_with("a boot loader with MAC ");
    });
    EXPECT_EQ(joined_reasons(reasons), row.reason);
  }
}

// The pre-flight refuses an image that cannot be served with the box its boot would have shown,
// and an empty one with the box Browse shows for a main image too short: nothing is sent.
TEST(RecoverCommand, AnImageThatCannotBeServedStopsTheRunBeforeAnythingIsSent) {
  struct Row {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: no file at all
    std::string box_start;
  };
  const std::vector<Row> rows{
      {"an image that cannot be read", std::nullopt, "Error|File not found!\n"},
      {"an empty image", std::vector<std::uint8_t>{},
       "File Selection|Error Code 0x00 : Wrong file uploaded!\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Recovery recovery(no_image);
    recovery.request.main_image = recovery.folder / "VEXAmain_test.bin";
    if (row.bytes) write_file(recovery.request.main_image, *row.bytes);
    const RecoverReport report = recovery.run();
    EXPECT_EQ(report.stage, RecoverStage::preflight_failed);
    EXPECT_FALSE(report.ok());
    const std::vector<std::string> boxes = recovery.display.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(row.box_start, 0), 0u) << boxes[0];
    // The reason after the box names the file.
    EXPECT_NE(boxes[0].find(recovery.request.main_image.string()), std::string::npos) << boxes[0];
    EXPECT_EQ(recovery.display.events().size(), 1u);  // the box alone: no row was touched
    EXPECT_EQ(recovery.sim.boot_report().triggers, 0u);
  }
}

}  // namespace
}  // namespace vexa::commands::recover_command_test
