/*
 * Hashes a byte stream in 64-byte blocks, so the whole message need not be in memory at once.
 * update() feeds complete blocks to compress() and keeps a remainder in block_, with filled_
 * telling how much of it is in use. compress() folds each block into state_, which makes the order
 * of the bytes matter. finish() sends the padding through the same update() path and then reads
 * the digest out of state_.
 */
#include "platform/sha256.h"

#include <algorithm>

namespace vexa {
namespace {

// FIPS 180-4 section 4.2.2: the first 32 bits of the fractional parts of the cube roots of the
// first 64 primes.
constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, since a shift by 32 is undefined for a 32-bit word; the callers pass
// constants from 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
  return x >> n | x << (32 - n);
}

}  // namespace

// Reads exactly 64 bytes from block, which may be the caller's memory or block_, and changes only
// state_.
void Sha256::compress(const std::uint8_t* block) {
  // The message schedule, words read big-endian (section 6.2.2 step 1).
  std::array<std::uint32_t, 64> w{};
  for (std::size_t t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  }
  // Each new word draws on words 2, 7, 15 and 16 places back, so the first 16 must be in place
  // before this loop.
  for (std::size_t t = 16; t < 64; ++t) {
    const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // The rounds work on a copy because the old state_ is added back in at the end.
  std::array<std::uint32_t, 8> v = state_;  // a..h
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t big_s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
    const std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + big_s1 + choose + round_constants[t] + w[t];
    const std::uint32_t big_s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t t2 = big_s0 + majority;
    // Moves a..g one place up, copying from the back because the ranges overlap. v[4] then holds
    // the old d, to which t1 is added, and v[0] is overwritten; t1 and t2 must be computed before
    // this.
    std::copy_backward(v.begin(), v.end() - 1, v.end());
    v[4] += t1;
    v[0] = t1 + t2;
  }
  for (std::size_t i = 0; i < state_.size(); ++i)
    state_[i] += v[i];
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  bit_count_ += std::uint64_t{bytes.size()} * 8;
  while (!bytes.empty()) {
    // Full blocks are hashed straight from the input, but only when block_ is empty; otherwise
    // they would overtake the bytes waiting there.
    if (filled_ == 0 && bytes.size() >= block_.size()) {
      compress(bytes.data());
      bytes = bytes.subspan(block_.size());
      continue;
    }
    // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 start the next
    // one.
    const std::size_t taken = std::min(block_.size() - filled_, bytes.size());
    std::copy_n(bytes.begin(), taken, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += taken;
    bytes = bytes.subspan(taken);
    if (filled_ == block_.size()) {
      compress(block_.data());
      filled_ = 0;
    }
  }
}

Sha256Digest Sha256::finish() {
  // Section 5.1.1: a 1 bit, zeros up to 56 bytes into a block, then the length in bits as a
  // big-endian 64-bit number.
  const std::uint64_t length = bit_count_;
  const std::uint8_t one_bit = 0x80;
  update(std::span(&one_bit, 1));
  const std::uint8_t zero = 0;
  // A 3-byte message has filled_ at 4 after the 0x80 and gets 52 zeros. A 60-byte one stands at
  // 61, so 3 zeros finish that block and 56 more go into another.
  while (filled_ != 56)
    update(std::span(&zero, 1));
  std::array<std::uint8_t, 8> length_bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    length_bytes[i] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
  }
  // These 8 bytes bring filled_ from 56 to 64, which triggers the last compress(); state_ is final
  // only after it.
  update(length_bytes);

  Sha256Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

std::string to_hex(const Sha256Digest& digest) {
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

}  // namespace vexa
