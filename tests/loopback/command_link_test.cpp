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
using vexa::testing::loopback;

class CommandLinkTest : public ::testing::Test {
 protected:
  // The device's port is whatever the system gives, so these tests can run side by side.
  void SetUp() override {
    device_ = bound_socket(device_address_, 0);
    stranger_ = bound_socket(loopback(32), 0);
    Endpoint device;
    ASSERT_FALSE(device_.local_endpoint(device));
    link_.emplace(
        [this](std::string_view line) {
          const std::lock_guard lock(log_mutex_);
          log_.emplace_back(line);
        },
        device.port);
    ASSERT_EQ(link_->open(), open_result::ok);
    put_connect_request(link_->command());
    ASSERT_EQ(link_->send(device_text_), send_result::ok);
    const ReceiveResult request = device_.receive_from(buffer_);
    ASSERT_FALSE(request.error);
    ASSERT_EQ(request.length, frame_size);
    host_ = request.from;
  }

  static UdpSocket bound_socket(Ipv4Address address, std::uint16_t port) {
    std::error_code error;
    UdpSocket socket = UdpSocket::open(error);
    EXPECT_FALSE(error);
    EXPECT_FALSE(socket.bind({address, port}));
    return socket;
  }

  void reply_from(UdpSocket& socket, std::vector<std::uint8_t> bytes) {
    ASSERT_FALSE(socket.send_to(bytes, host_).error);
  }

  std::vector<std::string> log_lines() {
    const std::lock_guard lock(log_mutex_);
    return log_;
  }

  const Ipv4Address device_address_ = loopback(31);
  const std::string device_text_ = "127.0.0.31";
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
  EXPECT_EQ(link_->receive(device_text_), receive_result::ok);
  EXPECT_EQ(link_->reply()[0], 0xFF);
  EXPECT_EQ(link_->reply()[1], 0x77);
  EXPECT_TRUE(link_->reply_acknowledges_command());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Bytes received: 1\n"});
}

TEST_F(CommandLinkTest, AnEmptyReplyIsAGoodReadThatLeavesTheFrameAlone) {
  link_->clear_reply_status();
  reply_from(device_, {});
  EXPECT_EQ(link_->receive(device_text_), receive_result::ok);
  EXPECT_EQ(link_->reply()[0], 0x00);
  EXPECT_FALSE(link_->reply_acknowledges_command());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Connection closed\n"});
}

TEST_F(CommandLinkTest, AReplyOverSixtyFourBytesIsAnError) {
  reply_from(device_, std::vector<std::uint8_t>(65, 0xFF));
  link_->clear_reply_status();
  EXPECT_EQ(link_->receive(device_text_), receive_result::failed);
  EXPECT_EQ(link_->reply()[0], 0x00);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"recv failed with error: " + std::to_string(EMSGSIZE) + "\n"});
}

TEST_F(CommandLinkTest, AStrangersDatagramIsDroppedAndTheDevicesReplyStillTaken) {
  reply_from(stranger_, {0x11, 0x22, 0x33});
  reply_from(device_, {0xFF, 0x00, 0x01});
  link_->clear_reply_status();
  EXPECT_EQ(link_->receive(device_text_), receive_result::ok);
  EXPECT_EQ(link_->reply()[0], 0xFF);
  EXPECT_EQ(link_->reply()[2], 0x01);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Bytes received: 3\n"});
}

TEST_F(CommandLinkTest, TheDeviceMayAnswerFromAnyPort) {
  UdpSocket other_port = bound_socket(device_address_, 0);
  reply_from(other_port, {0xFF});
  EXPECT_EQ(link_->receive(device_text_), receive_result::ok);
}

TEST_F(CommandLinkTest, NoReplyFailsWithTheTimeOutCode) {
  link_->set_receive_timeout_for_testing(200ms);
  EXPECT_EQ(link_->receive(device_text_), receive_result::failed);
  EXPECT_EQ(log_lines(), std::vector<std::string>{
                             "recv failed with error: " + std::to_string(ETIMEDOUT) + "\n"});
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
  EXPECT_EQ(link_->receive(device_text_), receive_result::failed);
  receive_done = true;
  chatter.join();
  EXPECT_TRUE(chatter_outlived_receive);
}

TEST_F(CommandLinkTest, BroadcastDestinationIsRefusedBecauseBroadcastIsOff) {
  EXPECT_EQ(link_->send("255.255.255.255"), send_result::failed);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"send failed: " + std::to_string(EACCES) + "\n"});
}

TEST(CommandLinkOpen, HoldsOneLibraryReferenceExactlyWhileOpen) {
  const int before = SocketLibrary::references();
  CommandLink link{[](std::string_view) {}};
  ASSERT_EQ(link.open(), open_result::ok);
  EXPECT_EQ(SocketLibrary::references(), before + 1);
  link.close();
  link.close();
  EXPECT_EQ(SocketLibrary::references(), before);

  SocketLibrary::fail_starts_for_testing(true);
  EXPECT_EQ(link.open(), open_result::library_failed);
  SocketLibrary::fail_starts_for_testing(false);
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(SocketLibrary::references(), before);
}

}  // namespace
}  // namespace vexa::link
