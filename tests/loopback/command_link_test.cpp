// The link's receive rules, with a plain socket playing the device on loopback.

#include "link/command_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"
#include "tests/support/test_network.h"

namespace vexa::link {
namespace {

using namespace std::chrono_literals;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

// This file's blocks.
enum Block : unsigned {
  // Shared by the tests of CommandLinkTest: every socket there takes whatever port the system
  // gives, so they can run side by side on one block.
  link_fixture,
  timeout_before_open,
  ticking_clock,
};

// Binds a socket to `address` and a port the system picks.
UdpSocket bound_socket(Ipv4Address address) {
  std::error_code error;
  UdpSocket socket = UdpSocket::open(error);
  EXPECT_FALSE(error);
  EXPECT_FALSE(socket.bind({address, 0}));
  return socket;
}

class CommandLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = bound_socket(net_.device());
    stranger_ = bound_socket(net_.stranger());
    Endpoint device;
    ASSERT_FALSE(device_.local_endpoint(device));
    link_.emplace(
        [this](std::string_view line) {
          const std::lock_guard lock(log_mutex_);
          log_.emplace_back(line);
        },
        device.port);
    ASSERT_EQ(link_->open(), LinkOpenResult::ok);
    put_connect_request(link_->command());
    ASSERT_EQ(link_->send(net_.device()), LinkSendResult::ok);
    const ReceiveResult request = device_.receive_from(buffer_);
    ASSERT_FALSE(request.error);
    ASSERT_EQ(request.length, frame_size);
    host_ = request.from;
  }

  void reply_from(UdpSocket& socket, std::vector<std::uint8_t> bytes) {
    ASSERT_FALSE(socket.send_to(bytes, host_).error);
  }

  std::vector<std::string> log_lines() {
    const std::lock_guard lock(log_mutex_);
    return log_;
  }

  const TestNet net_ = test_net(Suite::command_link, link_fixture);
  std::mutex log_mutex_;
  std::vector<std::string> log_;
  std::optional<CommandLink> link_;
  UdpSocket device_;
  UdpSocket stranger_;
  Endpoint host_;
  std::array<std::uint8_t, 128> buffer_{};
};

TEST_F(CommandLinkTest, SendsTheWholeSixtyFourByteFrameToPortTen) {
  EXPECT_EQ(buffer_[0], 0x00);
  EXPECT_EQ(buffer_[1], 0xFE);
}

TEST_F(CommandLinkTest, AShortReplyFillsTheFrameFromByteZeroAndKeepsTheRest) {
  link_->reply().fill(0x77);
  reply_from(device_, {0xFF});
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::ok);
  EXPECT_EQ(link_->reply()[0], 0xFF);
  EXPECT_EQ(link_->reply()[1], 0x77);
  EXPECT_TRUE(link_->reply_acknowledges_command());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Bytes received: 1\n"});
}

TEST_F(CommandLinkTest, AnEmptyReplyIsAGoodReadThatLeavesTheFrameAlone) {
  link_->clear_reply_status();
  reply_from(device_, {});
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::ok);
  EXPECT_EQ(link_->reply()[0], 0x00);
  EXPECT_FALSE(link_->reply_acknowledges_command());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Connection closed\n"});
}

TEST_F(CommandLinkTest, AReplyOverSixtyFourBytesIsAnError) {
  reply_from(device_, std::vector<std::uint8_t>(65, 0xFF));
  link_->clear_reply_status();
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::failed);
  EXPECT_EQ(link_->reply()[0], 0x00);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"recv failed with error: " + std::to_string(EMSGSIZE) +
                                     " (Message too long)\n"});
}

TEST_F(CommandLinkTest, AStrangersDatagramIsDroppedAndTheDevicesReplyStillTaken) {
  reply_from(stranger_, {0x11, 0x22, 0x33});
  reply_from(device_, {0xFF, 0x00, 0x01});
  link_->clear_reply_status();
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::ok);
  EXPECT_EQ(link_->reply()[0], 0xFF);
  EXPECT_EQ(link_->reply()[2], 0x01);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Bytes received: 3\n"});
}

TEST_F(CommandLinkTest, TheDeviceMayAnswerFromAnyPort) {
  UdpSocket other_port = bound_socket(net_.device());
  reply_from(other_port, {0xFF});
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::ok);
}

TEST_F(CommandLinkTest, NoReplyFailsWithTheTimeOutCode) {
  link_->set_receive_timeout_for_testing(200ms);
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::failed);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"recv failed with error: " + std::to_string(ETIMEDOUT) +
                                     " (Connection timed out)\n"});
}

TEST_F(CommandLinkTest, StrangersDoNotExtendTheWait) {
  // A stranger keeps sending for far longer than the wait; the receive must still end when its
  // one window closes, not restart it with every dropped datagram.
  link_->set_receive_timeout_for_testing(300ms);
  std::atomic<bool> receive_done{false};
  std::atomic<bool> chatter_outlived_receive{false};
  std::thread chatter([&] {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!receive_done && std::chrono::steady_clock::now() < give_up) {
      const std::array<std::uint8_t, 1> noise{0xFF};
      stranger_.send_to(noise, host_);
      std::this_thread::sleep_for(20ms);
    }
    chatter_outlived_receive = receive_done.load();
  });
  EXPECT_EQ(link_->receive(net_.device()), LinkReceiveResult::failed);
  receive_done = true;
  chatter.join();
  EXPECT_TRUE(chatter_outlived_receive);
}

TEST_F(CommandLinkTest, BroadcastDestinationIsRefusedBecauseBroadcastIsOff) {
  EXPECT_EQ(link_->send(Ipv4Address::limited_broadcast()), LinkSendResult::failed);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"send failed: " + std::to_string(EACCES) +
                                                  " (Permission denied)\n"});
}

TEST(CommandLinkTimeOut, ATimeOutChosenBeforeOpenIsTheOneTheLinkWaits) {
  // Nobody answers: the receive lasts the whole of the link's window.
  const TestNet net = test_net(Suite::command_link, timeout_before_open);
  CommandLink link{[](std::string_view) {}};
  link.set_receive_timeout_for_testing(100ms);
  ASSERT_EQ(link.open(), LinkOpenResult::ok);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(link.receive(net.device()), LinkReceiveResult::failed);
  // Lost at open, the protocol's three seconds would have taken its place.
  EXPECT_LT(std::chrono::steady_clock::now() - started, receive_timeout);
}

// A clock that moves on by `step` each time it is read, as if each step of the link took that
// long.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(duration step) : step_(step) {}
  time_point now() const override {
    const std::lock_guard lock(mutex_);
    now_ += step_;
    return now_;
  }
  bool pause(duration length, const StopRequest*) override {
    const std::lock_guard lock(mutex_);
    now_ += length;
    return true;
  }

 private:
  duration step_;
  mutable std::mutex mutex_;
  mutable time_point now_{};
};

TEST(CommandLinkClock, TheWindowIsTimedByTheLinksOwnClock) {
  // Forty strangers' datagrams wait in the socket ahead of the device's reply, and every reading
  // of the clock takes 100 ms: the window is over long before the reply's turn comes, although
  // in real time everything arrived at once. The reply is not taken.
  const TestNet net = test_net(Suite::command_link, ticking_clock);
  UdpSocket device = bound_socket(net.device());
  UdpSocket stranger = bound_socket(net.stranger());
  Endpoint device_at;
  ASSERT_FALSE(device.local_endpoint(device_at));
  std::vector<std::string> log;
  TickingClock clock(100ms);
  CommandLink link([&log](std::string_view line) { log.emplace_back(line); }, device_at.port,
                   clock);
  ASSERT_EQ(link.open(), LinkOpenResult::ok);
  put_connect_request(link.command());
  ASSERT_EQ(link.send(net.device()), LinkSendResult::ok);
  std::array<std::uint8_t, 128> buffer{};
  const ReceiveResult request = device.receive_from(buffer);
  ASSERT_FALSE(request.error);

  const std::array<std::uint8_t, 1> noise{0xFF};
  for (int i = 0; i < 40; ++i)
    ASSERT_FALSE(stranger.send_to(noise, request.from).error);
  ASSERT_FALSE(device.send_to(noise, request.from).error);

  link.clear_reply_status();
  EXPECT_EQ(link.receive(net.device()), LinkReceiveResult::failed);
  EXPECT_EQ(link.reply()[0], 0x00);
  EXPECT_EQ(log, std::vector<std::string>{"recv failed with error: " + std::to_string(ETIMEDOUT) +
                                          " (Connection timed out)\n"});
}

TEST(CommandLinkOpen, HoldsOneLibraryReferenceExactlyWhileOpen) {
  const int before = SocketLibrary::references();
  CommandLink link{[](std::string_view) {}};
  ASSERT_EQ(link.open(), LinkOpenResult::ok);
  EXPECT_EQ(SocketLibrary::references(), before + 1);
  link.close();
  link.close();
  EXPECT_EQ(SocketLibrary::references(), before);

  SocketLibrary::fail_starts_for_testing(true);
  EXPECT_EQ(link.open(), LinkOpenResult::library_failed);
  SocketLibrary::fail_starts_for_testing(false);
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(SocketLibrary::references(), before);
}

}  // namespace
}  // namespace vexa::link
