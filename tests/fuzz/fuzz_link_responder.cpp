// The simulated main board's side of the command link, fed sequences of frames from outside:
// the first two input bytes switch its faults on, the rest is cut into 64-byte command frames
// (a shorter tail is a short frame).
//
// What the board acknowledged is what it keeps. A model follows the download from the answers
// alone: an acknowledged start opens it for the board in byte 7, an acknowledged size command
// announces the size, each acknowledged data command brings bytes 4.. of its frame (byte 1 of
// them), and an acknowledged reset must hand over exactly those bytes, as many as announced,
// for that board. Memory must follow the bytes received: libFuzzer's allocation limit stops a
// board that sets aside what a size command merely announces.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/command_frame.h"
#include "sim/link_responder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace link = vexa::link;
namespace sim = vexa::sim;
using vexa::fuzz::require;

constexpr std::size_t fault_bytes = 2;

sim::LinkFaults faults_from(std::uint8_t switches, std::uint8_t command_fault) {
  sim::LinkFaults faults;
  faults.silent = (switches & 0x01) != 0;
  faults.empty_reply = (switches & 0x02) != 0;
  faults.oversized_reply = (switches & 0x04) != 0;
  if ((switches & 0x08) != 0) faults.refusal = static_cast<std::uint8_t>(switches >> 4);
  if ((command_fault & 0x01) != 0) {
    sim::CommandFault fault;
    fault.command = static_cast<sim::LinkCommand>((command_fault >> 1) & 0x03);
    if ((command_fault & 0x08) == 0) fault.board = (command_fault >> 4) & 0x03u;
    fault.chunk = (command_fault >> 6) & 0x03u;  // 0: every data command
    if (fault.command != sim::LinkCommand::data) fault.chunk = 0;
    if ((command_fault & 0x20) != 0) fault.refusal = command_fault;
    faults.commands.push_back(fault);
  }
  return faults;
}

std::uint32_t le32(std::span<const std::uint8_t> frame, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{frame[offset + i]} << (8 * i);
  return value;
}

// The download as the answers tell it; nothing is known after a start that was not
// acknowledged, until the next acknowledged one.
struct Download {
  unsigned board = 0;
  std::optional<std::uint32_t> size;
  std::vector<std::uint8_t> image;
};

class Model {
 public:
  void follow(std::span<const std::uint8_t> frame, bool acknowledged, sim::LinkResponder& board) {
    const std::optional<unsigned> completed = board.take_completed_board();
    const std::uint8_t code = frame[0];
    if (code == link::code::reset && acknowledged) {
      require(completed.has_value() && *completed < sim::channel_boards);
      require(board.channel_image(*completed).has_value());
      if (download_) {
        require(*completed == download_->board && download_->size &&
                download_->image.size() == *download_->size &&
                *board.channel_image(*completed) == download_->image);
      }
      download_.reset();
      return;
    }
    require(!completed);  // only an acknowledged reset completes an image
    if (code == link::code::start) {
      download_.reset();
      if (acknowledged) download_ = Download{frame[7], {}, {}};
      return;
    }
    if (!acknowledged || !download_) return;
    if (code == link::code::size) {
      require(!download_->size);
      download_->size = le32(frame, 1);
    } else if (code == link::code::data) {
      const std::size_t count = frame[1];
      require(download_->size && count >= 1 && count <= link::frame_size - 4 &&
              download_->image.size() + count <= *download_->size);
      download_->image.insert(download_->image.end(), frame.begin() + 4,
                              frame.begin() + 4 + static_cast<std::ptrdiff_t>(count));
    }
  }

 private:
  std::optional<Download> download_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fault_bytes) return 0;
  const sim::LinkFaults faults = faults_from(data[0], data[1]);
  sim::LinkResponder board{faults};
  Model model;
  const std::span<const std::uint8_t> frames(data + fault_bytes, size - fault_bytes);
  for (std::size_t at = 0; at < frames.size(); at += link::frame_size) {
    const auto frame = frames.subspan(at, std::min(link::frame_size, frames.size() - at));
    const sim::LinkAnswer answer = board.answer(frame);
    require(answer.datagram.size() <= link::frame_size + (faults.oversized_reply ? 1 : 0));
    if (frame.size() != link::frame_size) {
      require(!answer.send);
      continue;
    }
    const std::uint8_t code = frame[0];
    const bool is_connect = code == link::code::connect && frame[1] == link::connect_request;
    const bool acknowledged =
        answer.send && !answer.datagram.empty() && link::acknowledges(code, answer.datagram[0]);
    // Every other answer to a command is a refusal: the code itself, then the error byte.
    if (!is_connect && answer.send) {
      require(answer.datagram.size() == 2);
      require(acknowledged || answer.datagram[0] == code);
    }
    model.follow(frame, acknowledged && !is_connect, board);
  }
  return 0;
}
