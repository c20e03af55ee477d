// What the utility does per datagram when nobody reads its diagnostic lines, and what its
// servers do when nothing happens: the link reads the clock once per exchange and builds no
// line, and an idle shared boot server does not wake.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "link/command_link.h"
#include "platform/udp_socket.h"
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
    ASSERT_EQ(link.send(net.device_text()), link::LinkSendResult::ok);
    const ReceiveResult request = device.receive_from(buffer);
    ASSERT_FALSE(request.error);
    ASSERT_FALSE(device.send_to(c.reply, request.from).error);
    const int before = clock.readings;
    EXPECT_EQ(link.receive(net.device_text()), link::LinkReceiveResult::ok);
    EXPECT_EQ(clock.readings - before, 1);
  }
  // A failure is told to nobody either.
  link.set_receive_timeout_for_testing(1ms);
  EXPECT_EQ(link.receive(net.device_text()), link::LinkReceiveResult::failed);
}

}  // namespace
}  // namespace vexa
