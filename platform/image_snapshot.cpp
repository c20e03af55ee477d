/*
 * Turns a file into an immutable, shared copy in memory with its SHA-256. The steps run in order:
 * open and measure, check the size, allocate, read, hash. The first one that fails ends the run
 * with its own failure kind and no image.
 */
#include "platform/image_snapshot.h"

#include <new>
#include <system_error>

#include "platform/image_file.h"
#include "platform/sha256.h"

namespace vexa {
namespace {

SnapshotOutcome failed(SnapshotFailure failure, std::string detail) {
  return {nullptr, failure, std::move(detail)};
}

}  // namespace

SnapshotOutcome take_snapshot(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code error;
  ImageFile file = ImageFile::open(path, error);
  if (error)
    return failed(SnapshotFailure::unreadable, "cannot open " + name + ": " + error.message());
  // Checked before the resize, so an oversized file costs no memory.
  if (!file.fits_32_bits()) {
    return failed(SnapshotFailure::too_big, name + " is larger than 4 GiB");
  }
  auto image = std::make_shared<ImageSnapshot>();
  image->path = path;
  try {
    image->bytes.resize(static_cast<std::size_t>(file.size()));
  } catch (const std::bad_alloc&) {
    return failed(SnapshotFailure::no_memory, "no memory for " + name);
  }
  // One byte more than the size asks whether the file grew since it was measured.
  std::uint8_t past_end = 0;
  // The left read runs first, so the probe starts where it stopped. For a file measured at 100
  // bytes, the first must give 100 and the second 0; a file cut to 99 or grown to 101 fails.
  if (file.read(image->bytes) != image->bytes.size() || file.read({&past_end, 1}) != 0) {
    return failed(SnapshotFailure::short_read,
                  name + " changed while it was read (its size is not what it gave)");
  }
  image->sha256 = to_hex(sha256(image->bytes));
  return {std::move(image), SnapshotFailure::none, {}};
}

std::string describe(const ImageIdentity& image) {
  if (image.sha256.empty()) return image.path.string() + ", not read";
  return image.path.string() + ", " + std::to_string(image.size) + " bytes, SHA-256 " +
         image.sha256;
}

}  // namespace vexa
