// What the simulated main board sets aside for a channel image. The size command comes from
// outside the simulator: one 64-byte frame can announce 4 GiB, so memory must follow the bytes
// that arrive, not the size announced. This binary replaces the global allocation functions to
// see the largest single request made while frames are answered (it has a binary of its own so
// that no other test runs on the replaced allocator).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "link/channel_frames.h"
#include "link/command_frame.h"
#include "sim/link_responder.h"

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest_request{0};

void* allocate(std::size_t size) noexcept {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest_request.load(std::memory_order_relaxed);
    while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_or_throw(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}

// The largest single allocation made while `work` runs.
template <typename Work>
std::size_t largest_allocation_during(Work&& work) {
  largest_request = 0;
  watching = true;
  work();
  watching = false;
  return largest_request;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
  return allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace vexa::sim {
namespace {

// Well above what the board may set aside before data arrives, far below any announced size
// the test uses.
constexpr std::size_t allowance = 2 * image_reserve_limit;

std::vector<std::uint8_t> frame_bytes(const link::Frame& frame) {
  return {frame.begin(), frame.end()};
}

TEST(LinkResponderMemory, AnAnnouncedSizeIsNotSetAsideBeforeTheDataArrives) {
  for (const std::uint32_t announced : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    LinkResponder responder{LinkFaults{}};
    link::Frame frame{};
    link::put_start_command(frame, 1);
    const auto start = frame_bytes(frame);
    link::put_size_command(frame, announced);
    const auto size = frame_bytes(frame);
    frame.fill(0);
    link::put_data_header(frame, link::chunk_size);
    std::fill(frame.begin() + link::data_offset, frame.end(), std::uint8_t{0x3C});
    const auto data = frame_bytes(frame);

    bool acknowledged = true;
    const std::size_t largest = largest_allocation_during([&] {
      for (const auto* request : {&start, &size, &data, &data}) {
        const LinkAnswer answer = responder.answer(*request);
        acknowledged &= answer.send && !answer.datagram.empty() &&
                        link::acknowledges((*request)[0], answer.datagram[0]);
      }
    });

    EXPECT_TRUE(acknowledged) << announced;
    EXPECT_LE(largest, allowance) << "announced " << announced << " bytes";
  }
}

}  // namespace
}  // namespace vexa::sim
