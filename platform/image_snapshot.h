#pragma once
// An image as one run sends it: the file read whole, once, before any board is touched, and
// hashed. Every board of the run is served from this copy, so a file replaced, grown, cut or
// removed while the run goes on changes nothing that is sent, and the hash names exactly what
// the boards received.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa {

// What names an image in results and records: where it came from, and what exactly was read.
struct ImageIdentity {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha256;  // empty when the file could not be read
};

struct ImageSnapshot {
  std::filesystem::path path;       // the file it was read from
  std::vector<std::uint8_t> bytes;  // fits the protocols' 32-bit size counts
  std::string sha256;               // of `bytes`, as sha256sum prints it

  std::span<const std::uint8_t> view() const { return bytes; }
  ImageIdentity identity() const { return {path, bytes.size(), sha256}; }
};

enum class SnapshotFailure {
  none,
  unreadable,  // the file did not open or could not be measured
  too_big,     // its size does not fit 32 bits; nothing was read
  no_memory,
  short_read,  // it gave fewer bytes than its size: it changed while it was read
};

struct SnapshotOutcome {
  std::shared_ptr<const ImageSnapshot> image;  // set when the file was read whole
  SnapshotFailure failure = SnapshotFailure::none;
  std::string detail;  // what went wrong, in plain words naming the file; empty on success
};

SnapshotOutcome take_snapshot(const std::filesystem::path& path);

// "FILE, N bytes, SHA-256 HEX"; "FILE, not read" for an image that could not be read.
std::string describe(const ImageIdentity& image);

}  // namespace vexa
