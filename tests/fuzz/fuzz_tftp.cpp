// TFTP (RFC 1350) as the boot server meets it: any datagram on port 69 is judged as a read
// request or not, any datagram on the data port as the ACK of the block in flight or not; and a
// block number with an image size, both from outside the server's control in a long transfer,
// decide which image bytes a DATA packet carries.
//
// The datagram is the input itself, so a judgement that read past its real length reads past
// the input and the address sanitizer stops it. The same bytes also give the block number, the
// image size and the image, so that put_data writes into a packet of exactly the documented
// minimum and copies from an image of exactly its size.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "netboot/tftp.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace tftp = vexa::netboot::tftp;
using vexa::fuzz::require;

constexpr std::size_t packet_size = tftp::header_size + tftp::block_size;  // 516
constexpr std::size_t largest_image = 5 * tftp::block_size + 7;

void check_judgements(std::span<const std::uint8_t> datagram, std::uint32_t block) {
  const auto byte = [&](std::size_t i) { return datagram.size() > i ? datagram[i] : -1; };
  require(tftp::is_read_request(datagram) ==
          (byte(0) == 0 && byte(1) == tftp::opcode::read_request));
  const bool ack = datagram.size() >= 4 && byte(0) == 0 && byte(1) == tftp::opcode::ack;
  // Block numbers are 16 bits on the wire; past 65535 the transfer's count wraps.
  const bool same_block =
      byte(2) == static_cast<int>((block >> 8) & 0xFF) && byte(3) == static_cast<int>(block & 0xFF);
  require(tftp::is_ack_of(datagram, block) == (ack && same_block));
  if (ack) {
    const auto named = static_cast<std::uint32_t>(datagram[2] << 8 | datagram[3]);
    require(tftp::is_ack_of(datagram, named) && tftp::is_ack_of(datagram, named + 0x10000));
    require(!tftp::is_ack_of(datagram, named + 1));
  }
}

// The blocks of an image tile it: block n starts where n - 1 ended, holds 512 bytes unless it is
// the last, and the last is the first one shorter than 512.
void check_ranges(std::uint32_t block, std::uint64_t image_size) {
  const tftp::BlockRange range = tftp::block_range(block, image_size);
  require(range.length <= tftp::block_size);
  require(range.offset <= image_size && range.length <= image_size - range.offset);
  if (block == 0) return;  // never sent: transfers start at block 1
  const std::uint64_t start = std::uint64_t{block - 1} * tftp::block_size;
  require(range.offset == std::min(start, image_size));
  require(range.length == std::min<std::uint64_t>(tftp::block_size, image_size - range.offset));
  const bool last = tftp::is_last_block(block, image_size);
  require(last == (range.length < tftp::block_size));
  // The main bar reaches 100 with the last block's ACK, never before.
  if (image_size > 0 && block <= tftp::block_count(image_size)) {
    const unsigned progress = tftp::block_progress(block, image_size);
    require(last ? progress >= 100 : progress <= 100);
  }
  const std::uint64_t count = tftp::block_count(image_size);
  if (count <= std::numeric_limits<std::uint32_t>::max()) {
    const auto final_block = static_cast<std::uint32_t>(count);
    require(tftp::is_last_block(final_block, image_size));
    require(final_block == 1 || !tftp::is_last_block(final_block - 1, image_size));
  }
}

void check_data_packet(std::uint32_t block, std::size_t image_size) {
  std::vector<std::uint8_t> image(image_size);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::vector<std::uint8_t> packet(packet_size, 0xA5);
  const std::size_t length = tftp::put_data(packet, block, image);
  const tftp::BlockRange range = tftp::block_range(block, image.size());
  require(length == tftp::header_size + range.length);
  require(packet[0] == 0 && packet[1] == tftp::opcode::data);
  require(packet[2] == ((block >> 8) & 0xFF) && packet[3] == (block & 0xFF));
  const auto from = image.begin() + static_cast<std::ptrdiff_t>(range.offset);
  require(std::equal(from, from + static_cast<std::ptrdiff_t>(range.length),
                     packet.begin() + tftp::header_size));
  require(std::all_of(packet.begin() + static_cast<std::ptrdiff_t>(length), packet.end(),
                      [](std::uint8_t b) { return b == 0xA5; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  FuzzedDataProvider parameters(data, size);
  const auto block = parameters.ConsumeIntegral<std::uint32_t>();
  const auto image_size = parameters.ConsumeIntegral<std::uint64_t>();
  const auto small_image = parameters.ConsumeIntegralInRange<std::size_t>(0, largest_image);

  check_judgements(datagram, block);
  check_ranges(block, image_size);
  check_ranges(block, small_image);
  check_data_packet(block, small_image);
  // The blocks around the end of the small image, where the short and the empty last blocks lie.
  const auto near_end = static_cast<std::uint32_t>(small_image / tftp::block_size + 1);
  for (std::uint32_t b = near_end > 1 ? near_end - 1 : 1; b <= near_end + 1; ++b)
    check_data_packet(b, small_image);
  return 0;
}
