#include "sim/link_responder.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/command_frame.h"

namespace vexa::sim {
namespace {

std::vector<std::uint8_t> connect_frame() {
  link::Frame frame{};
  link::put_connect_request(frame);
  return {frame.begin(), frame.end()};
}

TEST(LinkResponder, AnswersTheConnectRequestWithAckAndItsIdentity) {
  LinkResponder responder{LinkFaults{}};
  const LinkAnswer answer = responder.answer(connect_frame());
  ASSERT_TRUE(answer.send);
  EXPECT_EQ(answer.datagram, (std::vector<std::uint8_t>{0xFF, 0x00, 0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(responder.connect_requests(), 1u);
}

TEST(LinkResponder, FaultsShapeTheConnectReply) {
  LinkFaults silent;
  silent.silent = true;
  EXPECT_FALSE(LinkResponder{silent}.answer(connect_frame()).send);

  LinkFaults refusing;
  refusing.refusal = 0x00;
  EXPECT_EQ(LinkResponder{refusing}.answer(connect_frame()).datagram.at(0), 0x00);

  LinkFaults empty;
  empty.empty_reply = true;
  const LinkAnswer empty_answer = LinkResponder{empty}.answer(connect_frame());
  EXPECT_TRUE(empty_answer.send);
  EXPECT_TRUE(empty_answer.datagram.empty());

  LinkFaults oversized;
  oversized.oversized_reply = true;
  EXPECT_EQ(LinkResponder{oversized}.answer(connect_frame()).datagram.size(), 65u);

  LinkFaults foreign;
  foreign.foreign_first = Ipv4Address{127, 0, 0, 9};
  EXPECT_TRUE(LinkResponder{foreign}.answer(connect_frame()).from_stranger_first);
}

TEST(LinkResponder, CountsFramesThatAreNotSixtyFourBytesOrNoCommandAsViolations) {
  LinkResponder responder{LinkFaults{}};
  std::vector<std::uint8_t> short_frame = connect_frame();
  short_frame.pop_back();
  EXPECT_FALSE(responder.answer(short_frame).send);
  std::vector<std::uint8_t> disconnect = connect_frame();
  disconnect[1] = link::disconnect_request;
  const LinkAnswer refused = responder.answer(disconnect);
  ASSERT_TRUE(refused.send);
  EXPECT_FALSE(link::acknowledges(0x00, refused.datagram.at(0)));
  EXPECT_EQ(responder.connect_requests(), 0u);
  EXPECT_EQ(responder.violations().size(), 2u);
}

}  // namespace
}  // namespace vexa::sim
