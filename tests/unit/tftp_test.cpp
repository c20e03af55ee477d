/*
 * Checks the TFTP helpers of the boot server on plain byte vectors and sizes, with no socket
 * involved. Packet recognition and the fixed error packet are compared byte for byte. For block
 * arithmetic, a helper walks a whole transfer block by block until the last one is reported, and
 * the tests compare the collected lengths and progress values. Block numbers are wider than the 16
 * bits a packet carries, so several cases go past 65535.
 */
#include "netboot/tftp.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace vexa::netboot::tftp {
namespace {

TEST(Tftp, TheErrorPacketIsTwentySevenBytes) {
  const std::string text = "Only RRQ is supported!";
  std::vector<std::uint8_t> expected{0x00, 0x05, 0x00, 0x04};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0x00);
  EXPECT_EQ(std::vector<std::uint8_t>(rrq_only_error.begin(), rrq_only_error.end()), expected);
  // Two bytes of opcode, two of error code, 22 of text and the closing zero make 27.
  EXPECT_EQ(rrq_only_error.size(), 27u);
}

TEST(Tftp, DatagramsAreJudgedOnTheirRealLength) {
  const std::vector<std::uint8_t> rrq{0x00, 0x01, 'x', 0x00, 'o', 'c', 't', 'e', 't', 0x00};
  EXPECT_TRUE(is_read_request(rrq));
  // The opcode alone is enough; file name and mode are not looked at.
  EXPECT_TRUE(is_read_request(std::vector<std::uint8_t>{0x00, 0x01}));
  EXPECT_FALSE(is_read_request(std::vector<std::uint8_t>{0x00}));
  EXPECT_FALSE(is_read_request(std::vector<std::uint8_t>{0x00, 0x02, 'x', 0x00}));
  EXPECT_FALSE(is_read_request(std::vector<std::uint8_t>{}));

  EXPECT_TRUE(is_ack_of(std::vector<std::uint8_t>{0x00, 0x04, 0x01, 0x02}, 0x0102));
  EXPECT_TRUE(is_ack_of(std::vector<std::uint8_t>{0x00, 0x04, 0x00, 0x01}, 0x10001));  // wraps
  // Block 0 is the telling case: a missing fourth byte read as zero would match it.
  EXPECT_FALSE(is_ack_of(std::vector<std::uint8_t>{0x00, 0x04, 0x00}, 0));
  EXPECT_FALSE(is_ack_of(std::vector<std::uint8_t>{0x00, 0x04, 0x00, 0x02}, 1));
  EXPECT_FALSE(is_ack_of(std::vector<std::uint8_t>{0x00, 0x03, 0x00, 0x01}, 1));
}

// Block lengths and the bar after each ACK, for a whole transfer of `size` bytes.
struct Transfer {
  std::vector<std::size_t> lengths;
  std::vector<unsigned> bars;
};

Transfer transfer(std::uint64_t size) {
  Transfer t;
  // The check follows the pushes, so even an empty file yields one block. Nothing else ends the
  // loop.
  for (std::uint32_t block = 1;; ++block) {
    t.lengths.push_back(block_range(block, size).length);
    t.bars.push_back(block_progress(block, size));
    if (is_last_block(block, size)) break;
  }
  return t;
}

TEST(Tftp, BlocksAndBarsForWholeTransfers) {
  const Transfer thousand = transfer(1000);
  EXPECT_EQ(thousand.lengths, (std::vector<std::size_t>{512, 488}));
  // The bar counts full 512-byte blocks, even for a short last one, and is not capped: 2 * 51200 /
  // 1000 gives 102.
  EXPECT_EQ(thousand.bars, (std::vector<unsigned>{51, 102}));

  const Transfer kibi = transfer(1024);
  EXPECT_EQ(kibi.lengths, (std::vector<std::size_t>{512, 512, 0}));  // a last 4-byte DATA
  EXPECT_EQ(kibi.bars, (std::vector<unsigned>{50, 100, 150}));

  const Transfer hundred_k = transfer(100000);
  // Stops the test here on a mismatch, since the fixed indexes below need 196 entries. 195 full
  // blocks hold 99840 bytes, leaving 160.
  ASSERT_EQ(hundred_k.lengths.size(), 196u);
  EXPECT_EQ(hundred_k.lengths.back(), 160u);
  EXPECT_EQ(hundred_k.bars[0], 0u);
  EXPECT_EQ(hundred_k.bars[1], 1u);
  EXPECT_EQ(hundred_k.bars[194], 99u);
  EXPECT_EQ(hundred_k.bars[195], 100u);
  EXPECT_TRUE(std::is_sorted(hundred_k.bars.begin(), hundred_k.bars.end()));

  const Transfer empty = transfer(0);
  EXPECT_EQ(empty.lengths, (std::vector<std::size_t>{0}));
  EXPECT_EQ(empty.bars, (std::vector<unsigned>{100}));  // no division by zero
  EXPECT_EQ(block_count(0), 1u);
  EXPECT_EQ(block_count(100000), 196u);

  // n * 51200 passes 2^32 from block 83887 on: a 32-bit product would wrap.
  EXPECT_EQ(block_progress(83887, 0xFFFFFFFF), 1u);
  // The last block but one: the product stays just under 100 times the size, and division rounds
  // down.
  EXPECT_EQ(block_progress(8388607, 0xFFFFFFFF), 99u);
}

TEST(Tftp, DataPacketsCarryTheLow16BitsOfTheBlockAndItsBytes) {
  std::vector<std::uint8_t> image(1030);
  std::iota(image.begin(), image.end(), std::uint8_t{0});
  std::array<std::uint8_t, 700> packet{};
  // Block 3 starts at byte 1024, so 6 of the 1030 bytes remain after the 4-byte header.
  ASSERT_EQ(put_data(packet, 3, image), 4u + 6u);
  EXPECT_EQ(std::vector<std::uint8_t>(packet.begin(), packet.begin() + 10),
            (std::vector<std::uint8_t>{0x00, 0x03, 0x00, 0x03, image[1024], image[1025],
                                       image[1026], image[1027], image[1028], image[1029]}));
  // The image ends exactly with this block, so it is full: 4 + 512 bytes.
  ASSERT_EQ(put_data(packet, 0x10002, std::vector<std::uint8_t>(0x10002 * 512)), 516u);
  EXPECT_EQ(packet[2], 0x00);
  EXPECT_EQ(packet[3], 0x02);
}

}  // namespace
}  // namespace vexa::netboot::tftp
