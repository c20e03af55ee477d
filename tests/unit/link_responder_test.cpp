#include "sim/link_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/channel_frames.h"
#include "link/command_frame.h"

namespace vexa::sim {
namespace {

std::vector<std::uint8_t> connect_frame() {
  link::Frame frame{};
  link::put_connect_request(frame);
  return {frame.begin(), frame.end()};
}

// The frames of a channel download as the host lays them out, each on a fresh frame.
std::vector<std::uint8_t> start_frame(unsigned board) {
  link::Frame frame{};
  link::put_start_command(frame, board);
  return {frame.begin(), frame.end()};
}

std::vector<std::uint8_t> size_frame(std::uint32_t size) {
  link::Frame frame{};
  link::put_size_command(frame, size);
  return {frame.begin(), frame.end()};
}

std::vector<std::uint8_t> data_frame(std::span<const std::uint8_t> chunk) {
  link::Frame frame{};
  link::put_data_header(frame, static_cast<std::uint32_t>(chunk.size()));
  std::copy(chunk.begin(), chunk.end(), frame.begin() + link::data_offset);
  return {frame.begin(), frame.end()};
}

std::vector<std::uint8_t> reset_frame() {
  link::Frame frame{};
  link::put_reset_command(frame);
  return {frame.begin(), frame.end()};
}

bool acknowledged(const std::vector<std::uint8_t>& frame, const LinkAnswer& answer) {
  return answer.send && !answer.datagram.empty() &&
         link::acknowledges(frame[0], answer.datagram[0]);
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

// A frame lost on the way in is as if it never came: no answer, and the board's state is the
// one before it, so the host's next command is judged as if the lost one had not been sent.
TEST(LinkResponder, LosesTheChosenCommandLinkFrame) {
  LinkFaults faults;
  faults.lose_frame = 3;  // the size command below
  LinkResponder responder{faults};
  const std::vector<std::uint8_t> chunk(10, 0x5A);
  const std::vector<std::vector<std::uint8_t>> frames{connect_frame(),   start_frame(0),
                                                      size_frame(10),    size_frame(10),
                                                      data_frame(chunk), reset_frame()};
  std::vector<bool> answered;
  for (const auto& frame : frames)
    answered.push_back(acknowledged(frame, responder.answer(frame)));
  EXPECT_EQ(answered, (std::vector<bool>{true, true, false, true, true, true}));
  EXPECT_EQ(responder.frames_lost(), 1u);
  EXPECT_TRUE(responder.violations().empty());
  EXPECT_EQ(responder.channel_image(0), chunk);
}

// A share of the frames is lost, drawn from the seed: none at 0, every one at 1, and the same
// frames again for the same seed.
TEST(LinkResponder, LosesAShareOfTheFramesDrawnFromTheSeed) {
  const auto lost_of = [](double rate, std::uint32_t seed) {
    LinkFaults faults;
    faults.lose_rate = rate;
    faults.seed = seed;
    LinkResponder responder{faults};
    std::vector<bool> lost;
    for (int frame = 0; frame < 200; ++frame)
      lost.push_back(!responder.answer(connect_frame()).send);
    return lost;
  };
  const std::vector<bool> half = lost_of(0.5, 7);
  const auto count = std::count(half.begin(), half.end(), true);
  EXPECT_GT(count, 50);
  EXPECT_LT(count, 150);
  EXPECT_EQ(lost_of(0.5, 7), half);
  EXPECT_NE(lost_of(0.5, 8), half);
  EXPECT_EQ(lost_of(0.0, 7), std::vector<bool>(200, false));
  EXPECT_EQ(lost_of(1.0, 7), std::vector<bool>(200, true));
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

// The board keeps exactly the bytes the data commands brought, whether the image is empty, ends
// on a chunk boundary or is larger than what a size command sets aside before data arrives.
TEST(LinkResponder, KeepsTheImageTheDataCommandsBring) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{60}, std::size_t{61},
                                 std::size_t{130}, image_reserve_limit + 7}) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
      image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    LinkResponder responder{LinkFaults{}};
    std::vector<std::vector<std::uint8_t>> frames{start_frame(2),
                                                  size_frame(static_cast<std::uint32_t>(size))};
    for (std::size_t at = 0; at < size; at += link::chunk_size) {
      const std::size_t count = std::min<std::size_t>(link::chunk_size, size - at);
      frames.push_back(data_frame(std::span(image).subspan(at, count)));
    }
    frames.push_back(reset_frame());

    bool all_acknowledged = true;
    for (const auto& frame : frames)
      all_acknowledged &= acknowledged(frame, responder.answer(frame));

    EXPECT_TRUE(all_acknowledged) << size << " bytes";
    EXPECT_EQ(responder.take_completed_board(), 2u) << size << " bytes";
    ASSERT_TRUE(responder.channel_image(2).has_value()) << size << " bytes";
    EXPECT_TRUE(*responder.channel_image(2) == image) << size << " bytes";
    EXPECT_TRUE(responder.violations().empty()) << size << " bytes";
  }
}

// A size command only announces: the largest the 32-bit field can say is acknowledged, the data
// that follows is taken, and a reset before the announced bytes all came is refused.
TEST(LinkResponder, TakesDataAfterAnAnnouncedSizeOfFourGibibytes) {
  LinkResponder responder{LinkFaults{}};
  EXPECT_TRUE(acknowledged(start_frame(0), responder.answer(start_frame(0))));
  EXPECT_TRUE(acknowledged(size_frame(0xFFFFFFFF), responder.answer(size_frame(0xFFFFFFFF))));
  const std::vector<std::uint8_t> chunk(link::chunk_size, 0x5A);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(acknowledged(data_frame(chunk), responder.answer(data_frame(chunk)))) << i;
  EXPECT_FALSE(acknowledged(reset_frame(), responder.answer(reset_frame())));
  EXPECT_FALSE(responder.take_completed_board().has_value());
}

}  // namespace
}  // namespace vexa::sim
