// A simulated main board whose update was cut short, against the real boot server on loopback:
// in its boot loader it asks by BOOTP on its own and its command link is silent until an image
// is served whole; a power cut in the middle of a transfer leaves the server without its last ACK
// and brings the board back in its boot loader, where a second run serves it whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "commands/device_connection.h"
#include "link/command_link.h"
#include "netboot/boot_server.h"
#include "sim/sim_device.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::sim {
namespace {

using namespace std::chrono_literals;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

// This file's blocks, one per test.
enum Block : unsigned { served_from_boot_loader, power_cut };

// A folder of the test's own for the images the device writes, gone with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("vexa-sim-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits, a bounded number of short sleeps at most, for `done`; says whether it came.
bool wait_for(const std::function<bool()>& done) {
  for (unsigned i = 0; i < 200 && !done(); ++i)
    std::this_thread::sleep_for(50ms);
  return done();
}

// One board in a test: the simulated device (its boot loader asking every half second), the
// host's boot server for it, and a press of Connect on the host's command link.
struct Board {
  Board(Block block, const BoardPlan& plan)
      : net(test_net(Suite::sim_boot_loader, block)),
        image_bytes(vexa::testing::pattern(30000, 9)),
        image(image_bytes),
        out("block" + std::to_string(net.block)),
        sim([&] {
          SimOptions options = vexa::testing::sim_options(net);
          options.boot_faults.board = plan;
          options.out_dir = out.path();
          return options;
        }()) {
    config.mac = net.mac();
    config.local = net.host();
    config.device = net.device();
    config.image = image.path();
    config.ports = vexa::testing::boot_server_ports();
    EXPECT_FALSE(sim.start());
  }

  // A press of Connect on a fresh link, and the outcome.
  ConnectOutcome connect() {
    link::CommandLink link([](std::string_view) {}, vexa::testing::test_port(link::device_port));
    commands::DeviceConnection connection(link);
    vexa::testing::RecordingEvents display;
    return connection.toggle(net.device(), display);
  }

  netboot::BootResult boot() { return netboot::run_boot_server(config, nullptr).result; }

  std::filesystem::path main_image() const { return out.path() / "main.bin"; }

  TestNet net;
  std::vector<std::uint8_t> image_bytes;
  vexa::testing::TempImage image;
  TempFolder out;
  SimDevice sim;
  netboot::BootServerConfig config;
};

TEST(SimBootLoader, ABoardInItsBootLoaderIsSilentUntilServedThenItsApplicationAnswers) {
  BoardPlan plan;
  plan.start_in_boot_loader = true;
  plan.request_interval = 500ms;
  Board board(served_from_boot_loader, plan);

  // It asks on its own, again and again, with no trigger; its command link says nothing.
  EXPECT_TRUE(wait_for([&] { return board.sim.boot_report().bootp_requests >= 2; }));
  EXPECT_EQ(board.sim.boot_report().triggers, 0u);
  EXPECT_FALSE(board.sim.application_running());
  EXPECT_EQ(board.connect(), ConnectOutcome::no_device);
  EXPECT_EQ(board.sim.connect_requests(), 0u);

  EXPECT_EQ(board.boot(), netboot::BootResult::ok);
  const BootReport report = board.sim.boot_report();
  EXPECT_EQ(report.image, board.image_bytes);
  EXPECT_EQ(read_file(board.main_image()), board.image_bytes);
  EXPECT_TRUE(board.sim.application_running());
  EXPECT_EQ(board.connect(), ConnectOutcome::connected);
}

TEST(SimBootLoader, APowerCutLeavesTheServerWithoutItsLastAckAndASecondRunServesTheBoardWhole) {
  BoardPlan plan;
  plan.request_interval = 500ms;
  plan.power_cut_block = 40;
  // Dark for longer than the first run's silence limit, so its end is the cut's alone.
  plan.power_back_after = 2500ms;
  Board board(power_cut, plan);
  board.config.silence_limit = 1000ms;
  ASSERT_EQ(board.connect(), ConnectOutcome::connected);  // the application runs at first

  EXPECT_NE(board.boot(), netboot::BootResult::ok);
  BootReport report = board.sim.boot_report();
  EXPECT_EQ(report.power_cuts, 1u);
  EXPECT_EQ(report.data_packets, 39u);  // blocks 1 to 39 kept, 40 neither kept nor acknowledged
  EXPECT_FALSE(report.image);
  EXPECT_FALSE(std::filesystem::exists(board.main_image()));
  EXPECT_FALSE(board.sim.application_running());

  // Back in its boot loader it asks on its own; its command link stays silent.
  const unsigned requests_before = report.bootp_requests;
  ASSERT_TRUE(wait_for([&] { return board.sim.boot_report().bootp_requests > requests_before; }));
  EXPECT_EQ(board.connect(), ConnectOutcome::no_device);

  EXPECT_EQ(board.boot(), netboot::BootResult::ok);
  report = board.sim.boot_report();
  EXPECT_EQ(report.power_cuts, 1u);
  EXPECT_EQ(report.image, board.image_bytes);
  EXPECT_EQ(read_file(board.main_image()), board.image_bytes);
  EXPECT_TRUE(board.sim.application_running());
  EXPECT_EQ(board.connect(), ConnectOutcome::connected);
}

}  // namespace
}  // namespace vexa::sim
