#pragma once
// The four commands that load a channel board, laid out in the 64-byte command frame, and the
// texts a refusal turns into. Each put_ function sets only the bytes its command lists; the rest
// of the frame keeps what the previous command left there. Numbers are little-endian.

#include <cstdint>
#include <string>

#include "link/command_frame.h"

namespace vexa::link {

// Image bytes in one full data command; the size command tells the board this value too.
inline constexpr std::uint32_t chunk_size = 60;
inline constexpr std::size_t data_offset = 4;  // image bytes sit in bytes 4..63

// Start command bytes 1..4: the 32-bit value 0x010F4240, byte 1 the lowest.
inline constexpr std::uint32_t start_argument = 0x010F4240;
// Data command bytes 2..3: the 16-bit value 0x2400.
inline constexpr std::uint16_t data_argument = 0x2400;

void put_start_command(Frame& frame, std::uint32_t board_index);
void put_size_command(Frame& frame, std::uint32_t image_size);
// Bytes 0..3 of a data command carrying `count` image bytes (60, or 1..59 for the last chunk).
void put_data_header(Frame& frame, std::uint32_t count);
void put_reset_command(Frame& frame);

// Status-label texts for a refusal, by the device's error byte (reply byte 1).
std::string start_refusal_text(std::uint8_t error);  // "ERR_PGM02" whatever the byte
std::string size_refusal_text(std::uint8_t error);   // "ERR_DNLD0%02x"
std::string full_chunk_refusal_text(std::uint8_t error);
std::string partial_chunk_refusal_text(std::uint8_t error);
std::string reset_refusal_text(std::uint8_t error);

// The bar before full chunk i (1-based) of an image of `size` bytes: the chunk about to leave
// counts as done. Worked out in 64 bits so large images cannot wrap.
unsigned chunk_progress(std::uint64_t chunk, std::uint64_t size);

}  // namespace vexa::link
