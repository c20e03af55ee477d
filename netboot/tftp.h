#pragma once
// TFTP (RFC 1350) as the boot server serves it: read requests only, octet blocks of 512 bytes,
// one block in flight. Opcodes and block numbers are 16-bit big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexa::netboot::tftp {

inline constexpr std::uint16_t server_port = 69;
inline constexpr std::size_t block_size = 512;
inline constexpr std::size_t header_size = 4;  // opcode and block number

namespace opcode {
inline constexpr std::uint16_t read_request = 1;
inline constexpr std::uint16_t write_request = 2;
inline constexpr std::uint16_t data = 3;
inline constexpr std::uint16_t ack = 4;
inline constexpr std::uint16_t error = 5;
}  // namespace opcode

// Data ports are drawn from 32768 + (random AND 0x1FFF): 32768..40959.
inline constexpr std::uint16_t data_port_base = 32768;
inline constexpr std::uint16_t data_port_mask = 0x1FFF;

// ERROR code 4 (illegal TFTP operation), "Only RRQ is supported!", and its terminating zero.
inline constexpr std::array<std::uint8_t, 27> rrq_only_error{
    0x00, 0x05, 0x00, 0x04, 'O', 'n', 'l', 'y', ' ', 'R', 'R', 'Q', ' ', 'i',
    's',  ' ',  's',  'u',  'p', 'p', 'o', 'r', 't', 'e', 'd', '!', 0x00};

// A datagram is a read request when its first two bytes are 00 01; its file name and mode are
// not looked at. A datagram shorter than two bytes is not one.
bool is_read_request(std::span<const std::uint8_t> datagram);
// True when the datagram is an ACK whose block number is the low 16 bits of `block`.
bool is_ack_of(std::span<const std::uint8_t> datagram, std::uint32_t block);

struct BlockRange {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};
// Block n (from 1) carries 512 image bytes from (n - 1) * 512, or what is left; the first block
// with n * 512 > size is the last, empty when the size is a multiple of 512.
BlockRange block_range(std::uint32_t block, std::uint64_t image_size);
bool is_last_block(std::uint32_t block, std::uint64_t image_size);
// Number of DATA packets a whole transfer takes.
std::uint64_t block_count(std::uint64_t image_size);

// Writes DATA for `block` into `packet` (at least 516 bytes) and returns its length.
std::size_t put_data(std::span<std::uint8_t> packet, std::uint32_t block,
                     std::span<const std::uint8_t> image);

// The main bar after the ACK of block n: floor(n * 51200 / size), the acknowledged share in
// whole blocks. Worked out in 64 bits; an empty image is whole at its only ACK.
unsigned block_progress(std::uint64_t block, std::uint64_t image_size);

}  // namespace vexa::netboot::tftp
