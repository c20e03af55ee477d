/*
 * Lays out the channel board's commands byte by byte and turns a refusal's error byte into label
 * text. The functions hold no state: the caller owns the frame, and a field left unset here still
 * carries the preceding command's byte.
 */
#include "link/channel_frames.h"

#include <cstdio>

namespace vexa::link {
namespace {

// Lowest byte first, whatever the host's byte order: 0x010F4240 at offset 1 puts 40 42 0F 01 in
// bytes 1 to 4. The offset must leave room for four bytes.
void put_le32(Frame& frame, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    frame[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Error bytes 1..5 have texts of their own; every other byte shares the sixth.
unsigned refusal_number(std::uint8_t error) {
  return error >= 1 && error <= 5 ? error : 6;
}

// With "ERR_DNLD10", error 3 gives "ERR_DNLD103"; errors 0 and 9 both give "ERR_DNLD106".
std::string numbered(const char* prefix, std::uint8_t error) {
  return prefix + std::to_string(refusal_number(error));
}

}  // namespace

void put_start_command(Frame& frame, std::uint32_t board_index) {
  frame[0] = code::start;
  put_le32(frame, 1, start_argument);
  frame[5] = 0x00;
  frame[6] = 0x00;
  frame[7] = static_cast<std::uint8_t>(board_index);
}

void put_size_command(Frame& frame, std::uint32_t image_size) {
  frame[0] = code::size;
  put_le32(frame, 1, image_size);
  put_le32(frame, 5, 0);
  frame[9] = static_cast<std::uint8_t>(chunk_size);
}

void put_data_header(Frame& frame, std::uint32_t count) {
  frame[0] = code::data;
  frame[1] = static_cast<std::uint8_t>(count);
  frame[2] = static_cast<std::uint8_t>(data_argument);
  frame[3] = static_cast<std::uint8_t>(data_argument >> 8);
}

void put_reset_command(Frame& frame) {
  frame[0] = code::reset;
}

std::string start_refusal_text(std::uint8_t) {
  return "ERR_PGM02";
}

std::string size_refusal_text(std::uint8_t error) {
  char text[16];
  // Two hex digits, so error 0x1A reads "ERR_DNLD01a"; 11 characters and the terminator fit the
  // buffer.
  std::snprintf(text, sizeof text, "ERR_DNLD0%02x", error);
  return text;
}

std::string full_chunk_refusal_text(std::uint8_t error) {
  return numbered("ERR_DNLD10", error);
}
std::string partial_chunk_refusal_text(std::uint8_t error) {
  return numbered("ERR_DNLD20", error);
}
std::string reset_refusal_text(std::uint8_t error) {
  return numbered("ERR_SRST0", error);
}

// The size must not be zero. A full chunk ends within the image, so the result stays at or below
// 100: chunk 2 of 150 bytes gives 12000 / 150 = 80.
unsigned chunk_progress(std::uint64_t chunk, std::uint64_t size) {
  return static_cast<unsigned>(chunk_size * chunk * 100 / size);
}

}  // namespace vexa::link
