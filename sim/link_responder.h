#pragma once
// The main board's side of the command link: judges each command frame against its layout,
// loads the channel boards, and says what to answer. Pure logic, no sockets, so tests can drive
// it with byte tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/log_sink.h"
#include "sim/sim_device.h"

namespace vexa::sim {

// The value the board reports in bytes 2..5 of its connect reply (little-endian).
inline constexpr std::uint32_t board_identity = 0x00020001;
// The error byte of a refusal for a frame that breaks its layout or comes out of order.
inline constexpr std::uint8_t protocol_error = 0xEE;
inline constexpr unsigned channel_boards = 4;
// The most a size command makes the board set aside before any data arrives (bytes).
inline constexpr std::size_t image_reserve_limit = 256 * 1024;

struct LinkAnswer {
  bool send = false;
  bool from_stranger_first = false;  // a decoy datagram from another address precedes it
  std::vector<std::uint8_t> datagram;
};

class LinkResponder {
 public:
  explicit LinkResponder(const LinkFaults& faults, LogSink log = {}, bool verbose = false)
      : faults_(faults), log_(std::move(log)), verbose_(verbose), random_(faults.seed) {}

  LinkAnswer answer(std::span<const std::uint8_t> request);

  unsigned connect_requests() const { return connect_requests_; }
  // Set when the board's reset command was acknowledged; returns the board whose image just
  // completed, once, so the caller can write it out.
  std::optional<unsigned> take_completed_board();
  const std::optional<std::vector<std::uint8_t>>& channel_image(unsigned board) const {
    return images_.at(board);
  }
  const std::vector<std::string>& violations() const { return violations_; }
  const std::vector<LinkRecord>& history() const { return history_; }
  unsigned frames_lost() const { return frames_lost_; }

 private:
  // The download under way: which board, what it was told and what it has taken so far.
  struct Session {
    unsigned board = 0;
    std::optional<std::uint32_t> size;
    unsigned chunks = 0;
    std::vector<std::uint8_t> image;
    bool silent = false;
  };

  LinkAnswer answer_connect();
  LinkAnswer answer_start(std::span<const std::uint8_t> frame);
  LinkAnswer answer_size(std::span<const std::uint8_t> frame);
  LinkAnswer answer_data(std::span<const std::uint8_t> frame);
  LinkAnswer answer_reset();

  // Applies a matching fault: a refusal answer, silence (an answer that sends nothing), or
  // nothing when no fault matches.
  std::optional<LinkAnswer> injected(LinkCommand command, std::uint8_t code);
  LinkAnswer violation(std::uint8_t code, const std::string& what);
  // Whether the frame just received is lost on its way in (--lose-link-rate, --lose-link-frame).
  bool lost_on_the_way();
  void log(const std::string& line) const {
    if (log_) log_(line + '\n');
  }

  LinkFaults faults_;
  LogSink log_;
  bool verbose_;
  unsigned connect_requests_ = 0;
  std::optional<Session> session_;
  std::array<std::optional<std::vector<std::uint8_t>>, channel_boards> images_;
  std::optional<unsigned> completed_;
  std::vector<std::string> violations_;
  std::vector<LinkRecord> history_;
  std::minstd_rand random_;
  unsigned frames_received_ = 0;
  unsigned frames_lost_ = 0;
};

}  // namespace vexa::sim
