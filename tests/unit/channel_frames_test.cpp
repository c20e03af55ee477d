/*
 * Checks the command frames sent to the device, the texts shown when it refuses one, and the
 * progress percentage. Frame builders run on a prefilled buffer, which shows both the bytes they
 * write and those they leave alone. The texts and percentages are plain results compared with
 * tables and worked values.
 */
#include "link/channel_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::link {
namespace {

// The frame starts full of 0xA5 so that every byte a command does not list shows up untouched.
std::vector<std::uint8_t> head(void (*put)(Frame&), std::size_t count, bool* rest_untouched) {
  Frame frame{};
  frame.fill(0xA5);
  put(frame);
  *rest_untouched = true;
  // Looks from the first byte past the listed ones to the frame's end; one changed byte turns the
  // flag false for good.
  for (std::size_t i = count; i < frame.size(); ++i)
    *rest_untouched &= frame[i] == 0xA5;
  return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(ChannelFrames, CommandsSetExactlyTheirListedBytes) {
  bool untouched = false;
  EXPECT_EQ(head([](Frame& f) { put_start_command(f, 2); }, 8, &untouched),
            (std::vector<std::uint8_t>{0x01, 0x40, 0x42, 0x0F, 0x01, 0x00, 0x00, 0x02}));
  EXPECT_TRUE(untouched);
  // The size goes out low byte first: 1000 is 0x3E8, hence E8 03 00 00.
  EXPECT_EQ(
      head([](Frame& f) { put_size_command(f, 1000); }, 10, &untouched),
      (std::vector<std::uint8_t>{0x06, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C}));
  EXPECT_TRUE(untouched);
  // The largest size fills all four size bytes. The flag is not checked, because the command also
  // writes bytes 5 to 9, past the five compared here.
  EXPECT_EQ(head([](Frame& f) { put_size_command(f, 0xFFFFFFFF); }, 5, &untouched),
            (std::vector<std::uint8_t>{0x06, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(head([](Frame& f) { put_data_header(f, 60); }, 4, &untouched),
            (std::vector<std::uint8_t>{0x07, 0x3C, 0x00, 0x24}));
  EXPECT_TRUE(untouched);
  // Only the length byte follows the argument, 40 being 0x28; the closing 0x24 is the same as for
  // 60.
  EXPECT_EQ(head([](Frame& f) { put_data_header(f, 40); }, 4, &untouched),
            (std::vector<std::uint8_t>{0x07, 0x28, 0x00, 0x24}));
  EXPECT_EQ(head(put_reset_command, 1, &untouched), (std::vector<std::uint8_t>{0x08}));
  EXPECT_TRUE(untouched);
}

TEST(ChannelFrames, RefusalTextsFollowTheDevicesErrorByte) {
  // Errors 1 to 5 have their own chunk and reset texts, and other values, 0 included, share the
  // one ending in 06. The size text instead appends the byte as two lowercase hex digits, so 0x1F
  // gives 01f after ERR_DNLD. The start text ignores the byte.
  const struct {
    std::uint8_t error;
    const char* full;
    const char* partial;
    const char* reset;
    const char* size;
  } rows[] = {
      {1, "ERR_DNLD101", "ERR_DNLD201", "ERR_SRST01", "ERR_DNLD001"},
      {2, "ERR_DNLD102", "ERR_DNLD202", "ERR_SRST02", "ERR_DNLD002"},
      {3, "ERR_DNLD103", "ERR_DNLD203", "ERR_SRST03", "ERR_DNLD003"},
      {4, "ERR_DNLD104", "ERR_DNLD204", "ERR_SRST04", "ERR_DNLD004"},
      {5, "ERR_DNLD105", "ERR_DNLD205", "ERR_SRST05", "ERR_DNLD005"},
      {0, "ERR_DNLD106", "ERR_DNLD206", "ERR_SRST06", "ERR_DNLD000"},
      {6, "ERR_DNLD106", "ERR_DNLD206", "ERR_SRST06", "ERR_DNLD006"},
      {9, "ERR_DNLD106", "ERR_DNLD206", "ERR_SRST06", "ERR_DNLD009"},
      {0x1F, "ERR_DNLD106", "ERR_DNLD206", "ERR_SRST06", "ERR_DNLD01f"},
      {0xFF, "ERR_DNLD106", "ERR_DNLD206", "ERR_SRST06", "ERR_DNLD0ff"},
  };
  for (const auto& row : rows) {
    // Widened to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(int{row.error});
    EXPECT_EQ(full_chunk_refusal_text(row.error), row.full);
    EXPECT_EQ(partial_chunk_refusal_text(row.error), row.partial);
    EXPECT_EQ(reset_refusal_text(row.error), row.reset);
    EXPECT_EQ(size_refusal_text(row.error), row.size);
    EXPECT_EQ(start_refusal_text(row.error), "ERR_PGM02");
  }
}

TEST(ChannelFrames, ChunkProgressCountsTheChunkAboutToLeaveAndDoesNotWrap) {
  // One chunk is 60 bytes, so the first of 1000 gives 60 * 100 / 1000 = 6.
  EXPECT_EQ(chunk_progress(1, 1000), 6u);
  EXPECT_EQ(chunk_progress(16, 1000), 96u);
  EXPECT_EQ(chunk_progress(1, 120), 50u);
  EXPECT_EQ(chunk_progress(2, 120), 100u);
  // 60 * 715828 * 100 passes 2^32: a 32-bit product would wrap to a tiny bar.
  EXPECT_EQ(chunk_progress(715828, 0xFFFFFFFF), 1u);
  // These chunks cover 4294967280 bytes, 15 short of the size, and the division rounds down to 99.
  EXPECT_EQ(chunk_progress(71582788, 0xFFFFFFFF), 99u);
}

}  // namespace
}  // namespace vexa::link
