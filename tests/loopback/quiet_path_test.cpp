// What the utility does per datagram when nobody reads its diagnostic lines, and what its
// servers do when nothing happens: the link reads the clock once per exchange and builds no
// line, and an idle shared boot server does not wake.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/command_link.h"
#include "netboot/shared_boot_server.h"
#include "platform/readiness.h"
#include "platform/udp_socket.h"
#include "platform/wake_event.h"
#include "tests/support/test_network.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

// This file's blocks.
enum Block : unsigned {
  link_exchanges,
  idle_server,
  many_sockets,
};

// The system's clock, counting its readings.
class CountingClock final : public Clock {
 public:
  time_point now() const override {
    ++readings;
    return std::chrono::steady_clock::now();
  }
  bool pause(duration length, const StopRequest* stop) override {
    return system_clock().pause(length, stop);
  }
  mutable std::atomic<int> readings{0};
};

TEST(QuietLink, AnExchangeReadsTheClockOnceAndAnEmptySinkIsNeverCalled) {
  const TestNet net = test_net(Suite::quiet_paths, link_exchanges);
  std::error_code error;
  UdpSocket device = UdpSocket::open(error);
  ASSERT_FALSE(error);
  ASSERT_FALSE(device.bind({net.device(), 0}));
  Endpoint device_at;
  ASSERT_FALSE(device.local_endpoint(device_at));
  CountingClock clock;
  // An empty sink: the link must build no line for it, nor call it (which would throw).
  link::CommandLink link(LogSink{}, device_at.port, clock);
  ASSERT_EQ(link.open(), link::LinkOpenResult::ok);

  const struct {
    const char* name;
    std::vector<std::uint8_t> reply;
  } cases[] = {{"a reply", {0x06, 0x01}}, {"an empty reply", {}}};
  std::array<std::uint8_t, 128> buffer{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link::put_connect_request(link.command());
    ASSERT_EQ(link.send(net.device()), link::LinkSendResult::ok);
    const ReceiveResult request = device.receive_from(buffer);
    ASSERT_FALSE(request.error);
    ASSERT_FALSE(device.send_to(c.reply, request.from).error);
    const int before = clock.readings;
    EXPECT_EQ(link.receive(net.device()), link::LinkReceiveResult::ok);
    EXPECT_EQ(clock.readings - before, 1);
  }
  // A failure is told to nobody either.
  link.set_receive_timeout_for_testing(1ms);
  EXPECT_EQ(link.receive(net.device()), link::LinkReceiveResult::failed);
}

TEST(SocketWait, WatchesAnyNumberOfSocketsAndTellsWhichAreReadable) {
  const TestNet net = test_net(Suite::quiet_paths, many_sockets);
  constexpr std::size_t count = 300;  // more than a fleet of 256 boards and the server's own
  std::vector<UdpSocket> sockets(count);
  std::vector<const UdpSocket*> watched;
  std::error_code error;
  for (UdpSocket& socket : sockets) {
    socket = UdpSocket::open(error);
    ASSERT_FALSE(error);
    ASSERT_FALSE(socket.bind({net.host(), 0}));
    watched.push_back(&socket);
  }
  watched.insert(watched.begin() + 7, nullptr);  // skipped, as a closed socket is
  UdpSocket sender = UdpSocket::open(error);
  ASSERT_FALSE(error);
  const std::array<std::uint8_t, 1> datagram{1};
  for (const std::size_t index : {std::size_t{2}, std::size_t{40}, std::size_t{299}}) {
    Endpoint at;
    ASSERT_FALSE(sockets[index].local_endpoint(at));
    ASSERT_FALSE(sender.send_to(datagram, at).error);
  }
  WakeEvent wake(error);
  ASSERT_FALSE(error);
  SocketWait wait;
  // Loopback delivers at once; the time-out only bounds a failure.
  ASSERT_FALSE(wait.wait(watched, 5000ms, &wake));
  std::vector<std::size_t> ready;
  for (std::size_t index = 0; index < watched.size(); ++index) {
    if (wait.is_ready(index)) ready.push_back(index);
  }
  // Past the null entry the list's indices are one more than the sockets'.
  EXPECT_EQ(ready, (std::vector<std::size_t>{2, 41, 300}));
  EXPECT_FALSE(wait.woken());

  // The wake event alone ends a wait, and stays raised until it is cleared.
  std::array<std::uint8_t, 8> drained{};
  for (const std::size_t index : {std::size_t{2}, std::size_t{40}, std::size_t{299}})
    ASSERT_FALSE(sockets[index].receive_from(drained).error);
  wake.raise();
  ASSERT_FALSE(wait.wait(watched, 5000ms, &wake));
  EXPECT_TRUE(wait.woken());
  wake.clear();
  ASSERT_FALSE(wait.wait(watched, 0ms, &wake));
  EXPECT_FALSE(wait.woken());
  EXPECT_FALSE(wait.any());
}

// The server's sockets on the block's own address and ports the system picks: no other test's
// broadcast reaches them, so nothing but the server's own news can wake it.
netboot::BootSockets quiet_sockets(Ipv4Address host) {
  netboot::BootSockets sockets;
  std::error_code error;
  for (UdpSocket* socket : {&sockets.bootp, &sockets.tftp_listen, &sockets.trigger}) {
    *socket = UdpSocket::open(error);
    EXPECT_FALSE(error);
  }
  EXPECT_FALSE(sockets.bootp.bind({host, 0}));
  EXPECT_FALSE(sockets.tftp_listen.bind({host, 0}));
  return sockets;
}

TEST(QuietSharedBootServer, AnIdleServerSleepsUntilABoardIsHandedOver) {
  const TestNet net = test_net(Suite::quiet_paths, idle_server);
  netboot::SharedBootServer server(quiet_sockets(net.host()), net.host(),
                                   vexa::testing::test_port(netboot::trigger_port));
  // A second with nothing to do: its wait never returns (no slice, no deadline).
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(server.wake_ups(), 0u);

  // A board handed over wakes it at once, or the call would sleep with it. Its stop is raised
  // already, so it ends without a trigger.
  StopRequest stop;
  stop.raise();
  netboot::BootBoard board;
  board.rules.mac = net.mac();
  board.rules.device = net.device();
  const netboot::BootReport report = server.boot(board, &stop);
  EXPECT_EQ(report.result, netboot::BootResult::stopped);
  EXPECT_GE(server.wake_ups(), 1u);
}

}  // namespace
}  // namespace vexa
