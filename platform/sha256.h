#pragma once
// SHA-256 (FIPS 180-4) of an image file, for the report that says which unit got which image.
// Written here rather than taken from a crypto library because the utility needs nothing else
// from one and must build the same way on every system it ships for.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vexa {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Streaming: update() any number of times with pieces of any size, then finish() once. The
// object is spent afterwards.
class Sha256 {
 public:
  void update(std::span<const std::uint8_t> bytes);
  Sha256Digest finish();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> block_{};
  std::size_t filled_ = 0;       // bytes of block_ waiting for the rest of their block
  std::uint64_t bit_count_ = 0;  // message length so far, mod 2^64 as the padding holds it
};

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

// 64 lower-case hexadecimal digits, the form sha256sum prints.
std::string to_hex(const Sha256Digest& digest);

}  // namespace vexa
