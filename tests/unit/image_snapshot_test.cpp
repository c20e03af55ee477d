// An image read once for a run: whole, hashed, and refused without reading when it cannot be sent.

#include "platform/image_snapshot.h"

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "tests/support/temp_image.h"

namespace vexa {
namespace {

using testing::pattern;
using testing::TempImage;

TEST(ImageSnapshot, HoldsTheFileAsReadWithItsHashWhateverBecomesOfTheFile) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70001}}) {
    const std::vector<std::uint8_t> bytes = pattern(size);
    std::shared_ptr<const ImageSnapshot> image;
    {
      const TempImage file(bytes);
      const SnapshotOutcome taken = take_snapshot(file.path());
      ASSERT_TRUE(taken.image) << taken.detail;
      EXPECT_EQ(taken.failure, SnapshotFailure::none);
      image = taken.image;
      testing::write_file(file.path(), pattern(size + 10, 9));
    }
    EXPECT_EQ(image->bytes, bytes) << size;
    EXPECT_EQ(image->sha256, to_hex(sha256(bytes)));
    EXPECT_EQ(image->identity().size, size);
    EXPECT_EQ(describe(image->identity()), image->path.string() + ", " + std::to_string(size) +
                                               " bytes, SHA-256 " + image->sha256);
  }
  EXPECT_EQ(to_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ImageSnapshot, RefusesWhatCannotBeSentAndSaysWhy) {
  const SnapshotOutcome missing = take_snapshot("/nonexistent/VEXAmain.bin");
  EXPECT_FALSE(missing.image);
  EXPECT_EQ(missing.failure, SnapshotFailure::unreadable);
  EXPECT_TRUE(missing.detail.starts_with("cannot open /nonexistent/VEXAmain.bin: "))
      << missing.detail;

  // Sparse, so nothing of it is stored or read: past the 32-bit size count it is refused first.
  const TempImage big({});
  std::filesystem::resize_file(big.path(), 0x100000000ull);
  const SnapshotOutcome too_big = take_snapshot(big.path());
  EXPECT_FALSE(too_big.image);
  EXPECT_EQ(too_big.failure, SnapshotFailure::too_big);
  EXPECT_EQ(too_big.detail, big.path().string() + " is larger than 4 GiB");

  EXPECT_EQ(describe({"VEXAchan.bin", 0, ""}), "VEXAchan.bin, not read");
}

}  // namespace
}  // namespace vexa
