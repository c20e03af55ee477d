/*
 * Does the arithmetic and byte layout of a TFTP send and keeps no state between calls: a block
 * number gives an image range, and the range fills a DATA packet.
 */
#include "netboot/tftp.h"

#include <algorithm>

namespace vexa::netboot::tftp {
namespace {
std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}
}  // namespace

bool is_read_request(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= 2 && be16(datagram, 0) == opcode::read_request;
}

bool is_ack_of(std::span<const std::uint8_t> datagram, std::uint32_t block) {
  // The size is tested first because be16 reads without a bounds check. Block 65537 goes out as 1,
  // so an ACK of 1 matches it.
  return datagram.size() >= header_size && be16(datagram, 0) == opcode::ack &&
         be16(datagram, 2) == static_cast<std::uint16_t>(block);
}

BlockRange block_range(std::uint32_t block, std::uint64_t image_size) {
  // Blocks count from 1: a 0 would wrap around before it is widened.
  const std::uint64_t offset = std::uint64_t{block - 1} * block_size;
  if (offset >= image_size) return {image_size, 0};
  return {offset,
          static_cast<std::size_t>(std::min<std::uint64_t>(block_size, image_size - offset))};
}

bool is_last_block(std::uint32_t block, std::uint64_t image_size) {
  // A 1024-byte image is not over at block 2, as 1024 > 1024 is false; block 3 ends it with no
  // bytes.
  return std::uint64_t{block} * block_size > image_size;
}

std::uint64_t block_count(std::uint64_t image_size) {
  return image_size / block_size + 1;
}

std::size_t put_data(std::span<std::uint8_t> packet, std::uint32_t block,
                     std::span<const std::uint8_t> image) {
  const BlockRange range = block_range(block, image.size());
  packet[0] = 0x00;
  packet[1] = opcode::data;
  packet[2] = static_cast<std::uint8_t>(block >> 8);
  packet[3] = static_cast<std::uint8_t>(block);
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(range.offset), range.length,
              packet.begin() + header_size);
  return header_size + range.length;
}

unsigned block_progress(std::uint64_t block, std::uint64_t image_size) {
  // Also keeps the division below from a zero divisor.
  if (image_size == 0) return 100;
  return static_cast<unsigned>(block * block_size * 100 / image_size);
}

}  // namespace vexa::netboot::tftp
