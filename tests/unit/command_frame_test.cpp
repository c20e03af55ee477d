/*
 * Checks the byte rules of a command exchange: a reply acknowledges a command when it is the
 * bitwise complement of the command code, and a connect request writes two bytes of the frame.
 */
#include "link/command_frame.h"

#include <gtest/gtest.h>

namespace vexa::link {
namespace {

struct AckCase {
  std::uint8_t command;
  std::uint8_t reply;
  bool acknowledged;
};

TEST(AcknowledgementRule, ReplyByteZeroMustBeTheComplementOfTheCommandCode) {
  const AckCase cases[] = {
      {0x00, 0xFF, true},  {0x01, 0xFE, true},  {0x06, 0xF9, true},  {0x07, 0xF8, true},
      {0x08, 0xF7, true},  {0x00, 0x00, false},  // an echo of the request
      {0x01, 0xFF, false}, {0x07, 0xF9, false}, {0x08, 0x08, false}, {0xFF, 0x00, true},
  };
  for (const AckCase& c : cases) {
    // The codes are turned into int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(acknowledges(c.command, c.reply), c.acknowledged)
        << std::hex << int{c.command} << " / " << int{c.reply};
  }
  EXPECT_EQ(acknowledgement_of(code::start), 0xFE);
  EXPECT_EQ(acknowledgement_of(code::reset), 0xF7);
}

TEST(ConnectRequest, SetsOnlyItsTwoBytes) {
  Frame frame{};
  // The filler differs from zero and from both request bytes, so a function that cleared the rest
  // of the frame would be caught.
  frame.fill(0x5A);
  put_connect_request(frame);
  EXPECT_EQ(frame[0], 0x00);
  EXPECT_EQ(frame[1], 0xFE);
  for (std::size_t i = 2; i < frame.size(); ++i)
    EXPECT_EQ(frame[i], 0x5A) << i;
}

}  // namespace
}  // namespace vexa::link
