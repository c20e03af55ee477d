#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexa {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The FIPS 180-4 example messages and the long message of the NIST test vectors.
TEST(Sha256, MatchesTheKnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
       "mnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 16));
    EXPECT_EQ(to_hex(sha256(bytes_of(c.message))), c.digest);
  }
}

// An image is hashed as it is read, in pieces of whatever size the reads return; pieces that
// end just before, on and just after a block's end must give the digest of the whole.
TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const std::size_t sizes[] = {1, 55, 56, 63, 64, 65, 0, 127, 128, 129};
  std::vector<std::uint8_t> message;
  for (const std::size_t size : sizes) {
    for (std::size_t i = 0; i < size; ++i)
      message.push_back(static_cast<std::uint8_t>(message.size() * 7 + 3));
  }
  Sha256 pieces;
  std::span<const std::uint8_t> rest = message;
  for (const std::size_t size : sizes) {
    pieces.update(rest.first(size));
    rest = rest.subspan(size);
  }
  EXPECT_EQ(pieces.finish(), sha256(message));
}

}  // namespace
}  // namespace vexa
