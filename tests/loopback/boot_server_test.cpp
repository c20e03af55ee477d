// The boot server against the simulated boot loader on loopback. Each test has a block of its
// own (test_network.h): host, device and MAC, so tests can run side by side although the BOOTP
// ports are shared. The server shows nothing: how a run ended is its report's end, which the
// caller words.

#include "netboot/boot_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "display/command_events.h"
#include "netboot/shared_boot_server.h"
#include "platform/readiness.h"
#include "platform/socket_library.h"
#include "sim/sim_device.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::netboot {
namespace {

using namespace std::chrono_literals;
using vexa::testing::boot_server_ports;
using vexa::testing::RecordingEvents;
using vexa::testing::sim_options;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::test_port;
using vexa::testing::TestNet;

struct Boot {
  explicit Boot(unsigned index, std::size_t image_size = 100000, sim::BootFaults faults = {})
      : net(test_net(Suite::boot_server, index)),
        image_bytes(vexa::testing::pattern(image_size, 5)),
        image(image_bytes),
        sim([&] {
          sim::SimOptions options = sim_options(net);
          options.boot_faults = std::move(faults);
          return options;
        }()) {
    config.mac = net.mac();
    config.local = net.host();
    config.device = net.device();
    config.image = image.path();
    config.ports = boot_server_ports();
    config.progress = [this](unsigned position) { display.board_progress(main_board, position); };
    EXPECT_FALSE(sim.start());
  }

  BootResult run(const StopRequest* stop = nullptr) {
    const auto started = std::chrono::steady_clock::now();
    report = run_boot_server(config, stop);
    took = std::chrono::steady_clock::now() - started;
    return report.result;
  }

  TestNet net;
  std::vector<std::uint8_t> image_bytes;
  vexa::testing::TempImage image;
  sim::SimDevice sim;
  BootServerConfig config;
  RecordingEvents display;  // the main board's bar
  BootReport report;
  std::chrono::steady_clock::duration took{};
};

// Polls `done` every 10 ms, at most 10 s; whether it came true.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The operator's stop request, raised from another thread once `when` comes true (or after
// 10 s, when it never does).
class StopWhen {
 public:
  explicit StopWhen(std::function<bool()> when)
      : operator_([this, when = std::move(when)] {
          eventually(when);
          stop.raise();
        }) {}
  ~StopWhen() { operator_.join(); }

  StopRequest stop;

 private:
  std::thread operator_;
};

// Whether the simulator has read everything that reached its trigger port before now: a
// datagram naming another board is sent there after it, and the simulator counts that one (and
// otherwise leaves it) once it has read what was queued ahead of it. Once the server has
// returned, any trigger it sent is ahead. So a count of triggers read after this is final, on a
// machine however busy, where a fixed sleep would prove nothing.
bool simulator_caught_up(const Boot& boot) {
  const unsigned before = boot.sim.boot_report().other_datagrams;
  std::error_code error;
  UdpSocket marker = UdpSocket::open(error);
  if (error || marker.bind({boot.net.host(), 0}) || marker.set_broadcast(true)) return false;
  const MagicPacket other =
      magic_packet(boot_trigger_preamble, {0x02, 0x00, 0x00, 0x00, 0x01, 0xFF});
  if (marker.send_to(other, trigger_destination(boot.net.device(), boot.config.ports.trigger))
          .error) {
    return false;
  }
  return eventually([&] { return boot.sim.boot_report().other_datagrams > before; });
}

// Each acknowledged block's position, told only when the bar moves.
std::vector<std::string> bars_for(std::uint64_t size) {
  std::vector<std::string> bars;
  for (std::uint32_t block = 1; block <= tftp::block_count(size); ++block) {
    std::string bar = "progress 4 " + std::to_string(tftp::block_progress(block, size));
    if (bars.empty() || bars.back() != bar) bars.push_back(std::move(bar));
  }
  return bars;
}

TEST(BootServer, ServesTheWholeImageByteForByte) {
  unsigned index = 0;
  for (const std::size_t size : {std::size_t{100000}, std::size_t{1024}, std::size_t{0}}) {
    SCOPED_TRACE(size);
    Boot boot(index++, size);
    // A single board is served on the caller's own thread: its bar moves there.
    const std::thread::id caller = std::this_thread::get_id();
    bool progress_elsewhere = false;
    boot.config.progress = [&](unsigned position) {
      progress_elsewhere = progress_elsewhere || std::this_thread::get_id() != caller;
      boot.display.board_progress(main_board, position);
    };
    EXPECT_EQ(boot.run(), BootResult::ok);
    EXPECT_EQ(boot.report.end, BootEnd::last_ack);
    EXPECT_FALSE(progress_elsewhere);
    const sim::BootReport report = boot.sim.boot_report();
    ASSERT_TRUE(report.image);
    EXPECT_EQ(*report.image, boot.image_bytes);
    EXPECT_EQ(boot.display.events(), bars_for(size));
    EXPECT_EQ(report.triggers, 1u);
    EXPECT_EQ(report.bootp_replies, 1u);
    EXPECT_EQ(report.resent_blocks, 0u);
  }
}

TEST(BootServer, ALostDataBlockIsSentAgainAboutASecondLater) {
  sim::BootFaults faults;
  faults.lose_data_block = 3;
  Boot boot(3, 10000, faults);
  EXPECT_EQ(boot.run(), BootResult::ok);
  const sim::BootReport report = boot.sim.boot_report();
  EXPECT_EQ(report.image, boot.image_bytes);
  ASSERT_TRUE(report.lost_block_resent_after);
  // Two empty 500 ms waits must pass before the block goes out again.
  EXPECT_GE(*report.lost_block_resent_after, 900ms);
}

TEST(BootServer, LostAcksAndRepeatedAcksDoNotDisturbTheTransfer) {
  sim::BootFaults faults;
  faults.lose_ack_block = 2;
  faults.repeat_ack_block = 4;
  faults.lose_data_rate = 0.02;
  faults.seed = 7;
  Boot boot(4, 30000, faults);
  EXPECT_EQ(boot.run(), BootResult::ok);
  const sim::BootReport report = boot.sim.boot_report();
  EXPECT_EQ(report.image, boot.image_bytes);
  EXPECT_GE(report.resent_blocks, 1u);  // block 2 came again and was acknowledged again
}

TEST(BootServer, WriteRequestsAndStrayAcksOnPort69GetTheErrorPacket) {
  sim::BootFaults faults;
  faults.wrq_block = 3;
  faults.stray_ack_block = 5;
  Boot boot(5, 5000, faults);
  EXPECT_EQ(boot.run(), BootResult::ok);
  const sim::BootReport report = boot.sim.boot_report();
  EXPECT_EQ(report.error_packets, 2u);
  EXPECT_EQ(report.image, boot.image_bytes);
}

TEST(BootServer, ASecondReadRequestRestartsAtBlockOneOnANewPort) {
  sim::BootFaults faults;
  faults.second_rrq_block = 5;
  Boot boot(6, 5000, faults);
  EXPECT_EQ(boot.run(), BootResult::ok);
  const sim::BootReport report = boot.sim.boot_report();
  EXPECT_EQ(report.read_requests, 2u);
  ASSERT_EQ(report.data_ports.size(), 2u);
  EXPECT_NE(report.data_ports[0], report.data_ports[1]);
  for (const std::uint16_t port : report.data_ports) {
    EXPECT_GE(port, 32768);
    EXPECT_LE(port, 40959);
  }
  EXPECT_EQ(report.image, boot.image_bytes);
}

TEST(BootServer, NoAnswerToAForeignRequestMeansGivingUpAfterTheSecondTrigger) {
  sim::BootFaults bad_sname;
  bad_sname.sname = "stellaris-x";
  sim::BootFaults bad_mac;
  bad_mac.chaddr = MacAddress{0x02, 0x00, 0x00, 0x00, 0x01, 0xEE};
  sim::BootFaults no_bootp;
  no_bootp.no_bootp = true;
  unsigned index = 7;
  for (const sim::BootFaults& faults : {bad_sname, bad_mac, no_bootp}) {
    Boot boot(index++, 1000, faults);
    EXPECT_EQ(boot.run(), BootResult::no_boot_loader);
    EXPECT_EQ(boot.report.end, BootEnd::gave_up);
    // The boot loader that asked under another MAC is reported, for the reason the failure is
    // told with. (Only that one is: the boot loaders of tests running beside this one broadcast
    // on the same port, and may be what the other cases see.)
    if (faults.chaddr) {
      EXPECT_TRUE(boot.report.other_boot_loader);
    }
    EXPECT_FALSE(boot.report.bootp_answered);
    EXPECT_FALSE(boot.report.local_link_lost);
    EXPECT_GE(boot.took, wait_slice);
    ASSERT_TRUE(simulator_caught_up(boot));
    EXPECT_EQ(boot.sim.boot_report().triggers, 2u);
    EXPECT_EQ(boot.sim.boot_report().bootp_replies, 0u);
  }
}

// DHCP chatter on the LAN: a BOOTP request for another board every 200 ms on the server's
// port, from a host of the device's network, until the run ends (at most 100 of them).
class Chatter {
 public:
  explicit Chatter(const TestNet& net) {
    std::error_code error;
    socket_ = UdpSocket::open(error);
    EXPECT_FALSE(error || socket_.bind({net.stranger(), 0}));
    std::vector<std::uint8_t> request(bootp::message_size, 0);
    request[bootp::op] = bootp::boot_request;
    request[bootp::htype] = bootp::ethernet;
    request[bootp::hlen] = bootp::ethernet_address_length;
    request[bootp::chaddr] = 0x0E;
    thread_ = std::thread([this, request, to = Endpoint{net.host(), test_port(67)}] {
      for (int sent = 0; sent < 100 && !done_; ++sent) {
        socket_.send_to(request, to);
        std::this_thread::sleep_for(200ms);
      }
    });
  }
  ~Chatter() {
    done_ = true;
    thread_.join();
  }

 private:
  UdpSocket socket_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(BootServer, ChatterOnTheBootpPortNeitherPostponesAResendNorTheGiveUp) {
  {
    sim::BootFaults faults;
    faults.lose_data_block = 3;
    Boot boot(16, 10000, faults);
    boot.config.silence_limit = 5s;  // what a resend that never comes would end in
    const Chatter chatter(boot.net);
    EXPECT_EQ(boot.run(), BootResult::ok);
    EXPECT_EQ(boot.sim.boot_report().image, boot.image_bytes);
    EXPECT_EQ(boot.report.end, BootEnd::last_ack);
  }
  {
    sim::BootFaults faults;
    faults.no_bootp = true;
    Boot boot(17, 1000, faults);
    boot.config.silence_limit = 5s;
    const Chatter chatter(boot.net);
    EXPECT_EQ(boot.run(), BootResult::no_boot_loader);
    EXPECT_EQ(boot.report.end, BootEnd::gave_up);
  }
}

TEST(BootServer, AStopBeforeTheBootLoaderAnswersSendsNoSecondTrigger) {
  {
    sim::BootFaults faults;
    faults.no_bootp = true;
    Boot boot(18, 1000, faults);
    // Raised during the first wait, once the first trigger has arrived: the give-up's deadline
    // (a whole wait slice) has not come yet.
    const StopWhen operator_stops([&boot] { return boot.sim.boot_report().triggers >= 1; });
    EXPECT_EQ(boot.run(&operator_stops.stop), BootResult::stopped);
    ASSERT_TRUE(simulator_caught_up(boot));
    EXPECT_EQ(boot.sim.boot_report().triggers, 1u);
    EXPECT_EQ(boot.report.end, BootEnd::stopped);
  }
  {
    // Raised before the run: not even the first trigger goes out.
    Boot boot(18, 1000);
    StopRequest stop;
    stop.raise();
    EXPECT_EQ(boot.run(&stop), BootResult::stopped);
    EXPECT_EQ(boot.report.end, BootEnd::stopped);
    ASSERT_TRUE(simulator_caught_up(boot));
    EXPECT_EQ(boot.sim.boot_report().triggers, 0u);
  }
}

TEST(BootServer, SocketsOpenedBeforeTheRunServeItAndWhatWaitedInThemIsDropped) {
  Boot boot(19, 5000);
  BootSocketsFailure failure;
  std::optional<BootSockets> sockets =
      open_boot_sockets(boot.config.local, boot.config.ports, failure);
  ASSERT_TRUE(sockets) << describe(failure, boot.config.local);
  {
    // What arrived while the channel boards were programmed.
    const Chatter chatter(boot.net);
    ASSERT_FALSE(wait_readable({&sockets->bootp}, 10s).timed_out());
  }
  EXPECT_EQ(run_boot_server(boot.config, nullptr, std::move(*sockets)).result, BootResult::ok);
  EXPECT_EQ(boot.sim.boot_report().image, boot.image_bytes);
}

// A boot loader's request that sat in sockets opened before the run (the board was already in
// its boot loader then) is dropped, for the single board's server and the fleet's alike: the
// board must answer this run's trigger. Were it taken, the run would answer it and then wait for
// a read request until the silence limit instead of giving up.
TEST(BootServer, ARequestThatWaitedInHandedSocketsIsNotTakenForTheBootLoader) {
  for (const bool fleet : {false, true}) {
    SCOPED_TRACE(fleet ? "the fleet's server" : "the single board's server");
    sim::BootFaults faults;
    faults.no_bootp = true;
    Boot boot(20, 1000, faults);
    boot.config.silence_limit = 3s;
    BootSocketsFailure failure;
    std::optional<BootSockets> sockets =
        open_boot_sockets(boot.config.local, boot.config.ports, failure);
    ASSERT_TRUE(sockets) << describe(failure, boot.config.local);
    {
      std::error_code error;
      UdpSocket board = UdpSocket::open(error);
      ASSERT_FALSE(error || board.bind({boot.net.device(), 0}));
      std::vector<std::uint8_t> request(bootp::message_size, 0);
      request[bootp::op] = bootp::boot_request;
      request[bootp::htype] = bootp::ethernet;
      request[bootp::hlen] = bootp::ethernet_address_length;
      std::copy(boot.config.mac.begin(), boot.config.mac.end(), request.begin() + bootp::chaddr);
      const std::string_view sname = "stellaris";
      std::copy(sname.begin(), sname.end(), request.begin() + bootp::sname);
      board.send_to(request, {boot.config.local, boot.config.ports.bootp});
      ASSERT_FALSE(wait_readable({&sockets->bootp}, 10s).timed_out());
    }
    if (fleet) {
      SharedBootServer server(std::move(*sockets), boot.config.local, boot.config.ports.trigger);
      BootBoard board;
      board.rules = {boot.config.mac, boot.config.device, boot.config.silence_limit};
      board.image = boot.image_bytes;
      boot.report = server.boot(board, nullptr);
    } else {
      boot.report = run_boot_server(boot.config, nullptr, std::move(*sockets));
    }
    EXPECT_EQ(boot.report.result, BootResult::no_boot_loader);
    EXPECT_EQ(boot.report.end, BootEnd::gave_up);
    EXPECT_EQ(boot.sim.boot_report().bootp_replies, 0u);
  }
}

TEST(BootServer, SilenceAfterTheBootpReplyEndsAtTheSilenceLimit) {
  sim::BootFaults faults;
  faults.silent_after_bootp = true;
  Boot boot(10, 1000, faults);
  boot.config.silence_limit = 1500ms;
  EXPECT_EQ(boot.run(), BootResult::stopped);
  EXPECT_GE(boot.took, 1500ms);
  EXPECT_EQ(boot.report.end, BootEnd::fell_silent);
  EXPECT_EQ(boot.sim.boot_report().bootp_replies, 1u);
  EXPECT_TRUE(boot.report.bootp_answered);  // the board waits in its boot loader
}

TEST(BootServer, AStopRequestEndsTheRunWithoutClaimingSuccess) {
  sim::BootFaults faults;
  faults.silent_after_bootp = true;
  Boot boot(11, 1000, faults);
  // Raised while the server waits for the read request that never comes.
  const StopWhen operator_stops([&boot] { return boot.sim.boot_report().bootp_replies >= 1; });
  EXPECT_EQ(boot.run(&operator_stops.stop), BootResult::stopped);
  EXPECT_EQ(boot.report.end, BootEnd::stopped);
}

TEST(BootServer, SetUpFailuresReturnBeforeAnyPacket) {
  {
    Boot boot(12, 1000);
    boot.config.local = Ipv4Address{10, 254, 254, 254};  // no interface holds it
    EXPECT_EQ(boot.run(), BootResult::bootp_socket);
    EXPECT_EQ(boot.report.end, BootEnd::sockets_failed);
    EXPECT_EQ(boot.report.detail, "no interface of this host holds the address 10.254.254.254");
  }
  {
    Boot boot(13, 1000);
    boot.config.image = "/nonexistent/VEXAmain.bin";
    EXPECT_EQ(boot.run(), BootResult::file_failed);
    EXPECT_EQ(boot.report.end, BootEnd::image_unreadable);
    EXPECT_EQ(boot.report.detail,
              "cannot open /nonexistent/VEXAmain.bin: No such file or directory");
  }
  {
    Boot boot(14, 1000);
    SocketLibrary::fail_starts_for_testing(true);
    EXPECT_EQ(boot.run(), BootResult::file_failed);
    SocketLibrary::fail_starts_for_testing(false);
    EXPECT_EQ(boot.report.end, BootEnd::no_socket_library);
  }
}

TEST(BootServer, ATftpClientNobodyHereWroteGetsTheSameBytes) {
  if (std::system("curl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
  sim::BootFaults faults;
  faults.silent_after_bootp = true;  // the board takes its address, curl reads the image
  Boot boot(15, 70000, faults);
  const std::filesystem::path fetched = boot.image.path().string() + ".fetched";
  std::future<BootResult> server = std::async(std::launch::async, [&] { return boot.run(); });
  EXPECT_TRUE(eventually([&boot] { return boot.sim.boot_report().bootp_replies > 0; }));
  // curl binds to the device's address: the server serves no one else.
  const std::string command = "curl -s --tftp-no-options --interface " + boot.net.device_text() +
                              " -o " + fetched.string() + " tftp://" + boot.net.host_text() + ":" +
                              std::to_string(test_port(69)) + "/firmware.bin";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(server.get(), BootResult::ok);
  std::ifstream in(fetched, std::ios::binary);
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, boot.image_bytes);
  std::filesystem::remove(fetched);
}

}  // namespace
}  // namespace vexa::netboot
