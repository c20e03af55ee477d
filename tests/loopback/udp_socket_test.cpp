// The socket layer's promises where Linux and Windows report differently, on loopback and the
// same on both: a datagram too long for the buffer (Linux tells its length, Windows fails the
// read with WSAEMSGSIZE), a read that finds nothing (a receive time-out or a non-blocking
// socket), and the address a datagram arrived at.

#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace vexa {
namespace {

using namespace std::chrono_literals;

// Two sockets on 127.0.0.1, each on a port of its own.
struct SocketPair {
  SocketPair() {
    std::error_code error;
    receiver = UdpSocket::open(error);
    EXPECT_FALSE(error || receiver.bind({Ipv4Address::loopback(), 0}) ||
                 receiver.local_endpoint(to));
    sender = UdpSocket::open(error);
    EXPECT_FALSE(error || sender.bind({Ipv4Address::loopback(), 0}) || sender.local_endpoint(from));
  }
  UdpSocket receiver;
  UdpSocket sender;
  Endpoint to;
  Endpoint from;
};

TEST(UdpSocket, ADatagramIsReadWholeOrReportedAsTooLongWithItsSender) {
  struct Case {
    std::size_t size;
    bool packet_info;
    bool too_long;
  };
  const Case cases[] = {
      {0, false, false}, {64, false, false}, {65, false, true}, {1500, false, true},
      {0, true, false},  {64, true, false},  {65, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes" + (c.packet_info ? " with packet info" : ""));
    SocketPair pair;
    ASSERT_FALSE(pair.receiver.set_receive_timeout(5s));
    if (c.packet_info) {
      ASSERT_FALSE(pair.receiver.enable_packet_info());
    }
    const std::vector<std::uint8_t> datagram(c.size, 0x5A);
    ASSERT_FALSE(pair.sender.send_to(datagram, pair.to).error);

    std::array<std::uint8_t, 64> buffer{};
    const ReceiveResult got = c.packet_info ? pair.receiver.receive_with_packet_info(buffer)
                                            : pair.receiver.receive_from(buffer);
    ASSERT_FALSE(got.error) << got.error.message();
    EXPECT_EQ(got.truncated, c.too_long);
    if (c.too_long) {
      EXPECT_GT(got.length, buffer.size());
    } else {
      EXPECT_EQ(got.length, c.size);
    }
    EXPECT_EQ(got.from, pair.from);
    if (c.packet_info) {
      EXPECT_EQ(got.destination, Ipv4Address::loopback());
    }
  }
}

TEST(UdpSocket, AReadThatFindsNothingWouldBlock) {
  for (const bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "a receive time-out" : "a non-blocking socket");
    SocketPair pair;
    ASSERT_FALSE(pair.receiver.set_receive_timeout(50ms));
    ASSERT_FALSE(pair.receiver.set_blocking(blocking));
    std::array<std::uint8_t, 8> buffer{};
    const ReceiveResult got = pair.receiver.receive_from(buffer);
    EXPECT_TRUE(got.error.value() == EAGAIN || got.error.value() == EWOULDBLOCK)
        << got.error.value() << " " << got.error.message();
  }
}

}  // namespace
}  // namespace vexa
