/*
 * Plays the main board's end of the command link, one request frame at a time. answer() first
 * decides whether the frame is lost, then checks its length, handles connect requests and silence,
 * and passes the rest to a handler by command code. The handlers share session_, which a start
 * command opens, a size command and data commands fill, and a reset command closes by moving the
 * image to images_. Each handler judges the frame first and applies injected faults only to a good
 * one, before the command takes effect on the image.
 */
#include "sim/link_responder.h"

#include <algorithm>
#include <utility>

#include "link/channel_frames.h"
#include "link/command_frame.h"

namespace vexa::sim {
namespace {

LinkAnswer reply(std::uint8_t byte0, std::uint8_t byte1 = 0) {
  return {true, false, {byte0, byte1}};
}

LinkAnswer acknowledge(std::uint8_t code) {
  return reply(link::acknowledgement_of(code));
}

// A refusal carries the command code itself in byte 0 (never its complement) and the error.
LinkAnswer refuse(std::uint8_t code, std::uint8_t error) {
  return reply(code, error);
}

// Lowest byte first: 00 10 00 00 gives 4096. The caller must have checked that four bytes follow
// the offset.
std::uint32_t le32(std::span<const std::uint8_t> frame, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{frame[offset + i]} << (8 * i);
  return value;
}

std::string command_name(LinkCommand command) {
  switch (command) {
    case LinkCommand::start:
      return "start";
    case LinkCommand::size:
      return "size";
    case LinkCommand::data:
      return "data";
    case LinkCommand::reset:
      break;
  }
  return "reset";
}

}  // namespace

// The length check must come before the handlers, which read fixed offsets. A frame of the wrong
// length is recorded as a violation but gets no answer, unlike the other violations.
LinkAnswer LinkResponder::answer(std::span<const std::uint8_t> request) {
  // A lost frame is counted and logged but never reaches history_ or the session.
  if (lost_on_the_way()) return {};
  if (request.size() != link::frame_size) {
    violations_.push_back("a " + std::to_string(request.size()) + "-byte command frame");
    log("violation: " + violations_.back());
    return {};
  }
  const std::uint8_t code = request[0];
  // Connect comes before the silence test, so requests are counted even by a silent device, and a
  // session that fell silent does not stop the connect reply.
  if (code == link::code::connect && request[1] == link::connect_request) return answer_connect();
  // A board that fell silent stays so until the next start command.
  if (faults_.silent || (code != link::code::start && session_ && session_->silent)) return {};
  switch (code) {
    case link::code::start:
      return answer_start(request);
    case link::code::size:
      return answer_size(request);
    case link::code::data:
      return answer_data(request);
    case link::code::reset:
      return answer_reset();
    default:
      return violation(code, "unknown command code " + std::to_string(code));
  }
}

// The exchange empties completed_, so a second call returns nullopt until another image completes.
std::optional<unsigned> LinkResponder::take_completed_board() {
  return std::exchange(completed_, std::nullopt);
}

// When several connect faults are set, the order of the tests decides: silent, then empty, then
// oversized, then the refusal byte.
LinkAnswer LinkResponder::answer_connect() {
  ++connect_requests_;
  log("connect request");
  LinkAnswer answer;
  if (faults_.silent) return answer;
  answer.send = true;
  // Set ahead of the early returns below, so the decoy also precedes an empty or oversized reply.
  answer.from_stranger_first = faults_.foreign_first.has_value();
  if (faults_.empty_reply) return answer;
  if (faults_.oversized_reply) {
    // Byte 0 is still the right acknowledgement, so only the length, one byte over a frame, is
    // wrong.
    answer.datagram.assign(link::frame_size + 1, 0);
    answer.datagram[0] = link::acknowledgement_of(link::code::connect);
    return answer;
  }
  const std::uint8_t first =
      faults_.refusal.value_or(link::acknowledgement_of(link::code::connect));
  // The identity goes out lowest byte first: 0x00020001 becomes 01 00 02 00 in bytes 2 to 5.
  answer.datagram = {first,
                     0x00,
                     static_cast<std::uint8_t>(board_identity),
                     static_cast<std::uint8_t>(board_identity >> 8),
                     static_cast<std::uint8_t>(board_identity >> 16),
                     static_cast<std::uint8_t>(board_identity >> 24)};
  return answer;
}

LinkAnswer LinkResponder::answer_start(std::span<const std::uint8_t> frame) {
  const unsigned board = frame[7];
  // Recorded before the checks, so the history also holds refused frames, and the board number
  // here can be out of range.
  history_.push_back({link::code::start, board, 0});
  // Even a start command that is then refused ends the download under way.
  session_.reset();
  // The board limit also protects images_.at() in answer_reset(), which throws on a larger index.
  if (le32(frame, 1) != link::start_argument || frame[5] != 0 || frame[6] != 0 ||
      board >= channel_boards) {
    return violation(link::code::start, "start command with bad argument bytes");
  }
  // The session must exist before injected() runs, which reads its board and may mark it silent.
  session_ = Session{board, {}, 0, {}, false};
  log("board " + std::to_string(board) + ": start");
  if (auto fault = injected(LinkCommand::start, link::code::start)) return *fault;
  return acknowledge(link::code::start);
}

LinkAnswer LinkResponder::answer_size(std::span<const std::uint8_t> frame) {
  history_.push_back({link::code::size, session_ ? session_->board : 0, 0});
  // One size command per session: a second one is refused and the first size stays.
  if (!session_ || session_->size) return violation(link::code::size, "size command out of order");
  if (le32(frame, 5) != 0 || frame[9] != link::chunk_size) {
    return violation(link::code::size, "size command with bad argument bytes");
  }
  // Comes before the size is stored, so after an injected refusal the host can send the size
  // command again.
  if (auto fault = injected(LinkCommand::size, link::code::size)) return *fault;
  session_->size = le32(frame, 1);
  // The size is only what the host announced: one frame can announce 4 GiB. The image grows as
  // data commands bring it, so memory follows the bytes received; the reserve only spares the
  // copies of a typical channel image.
  session_->image.reserve(std::min<std::size_t>(*session_->size, image_reserve_limit));
  log("board " + std::to_string(session_->board) + ": size " + std::to_string(*session_->size));
  return acknowledge(link::code::size);
}

LinkAnswer LinkResponder::answer_data(std::span<const std::uint8_t> frame) {
  if (!session_ || !session_->size) {
    history_.push_back({link::code::data, 0, 0});
    return violation(link::code::data, "data command before the size command");
  }
  Session& session = *session_;
  // Counted from 1, and stored only once the data is accepted. A refused fourth command is
  // therefore the fourth again when repeated, and a fault on chunk 4 hits it again.
  const unsigned chunk = session.chunks + 1;
  history_.push_back({link::code::data, session.board, chunk});
  // Cannot wrap below zero, since a command is accepted only if it brings no more than what is
  // left.
  const std::size_t left = *session.size - session.image.size();
  const std::size_t expected = std::min<std::size_t>(left, link::chunk_size);
  const std::size_t count = frame[1];
  const auto payload = frame.subspan(link::data_offset);
  // Each command must bring a full chunk, or exactly the rest at the end: with 8 bytes left, a
  // count of 8 and no other passes. The count is compared first, so the iterator is advanced only
  // by a checked amount. The bytes behind the payload must be zero.
  if (expected == 0 || count != expected || frame[2] != 0x00 || frame[3] != 0x24 ||
      !std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(count), payload.end(),
                   [](std::uint8_t b) { return b == 0; })) {
    return violation(link::code::data, "data command " + std::to_string(chunk) +
                                           " does not match the image (" + std::to_string(count) +
                                           " bytes, " + std::to_string(left) + " left)");
  }
  if (auto fault = injected(LinkCommand::data, link::code::data)) return *fault;
  session.chunks = chunk;
  session.image.insert(session.image.end(), payload.begin(),
                       payload.begin() + static_cast<std::ptrdiff_t>(count));
  if (verbose_) log("board " + std::to_string(session.board) + ": data " + std::to_string(chunk));
  return acknowledge(link::code::data);
}

LinkAnswer LinkResponder::answer_reset() {
  history_.push_back({link::code::reset, session_ ? session_->board : 0, 0});
  // An announced size of 0 is complete at once, so reset is accepted without a data command.
  if (!session_ || !session_->size || session_->image.size() != *session_->size) {
    return violation(link::code::reset, "reset command before the whole image arrived");
  }
  // A refusal injected here leaves the session and its image in place, so the reset can be
  // repeated.
  if (auto fault = injected(LinkCommand::reset, link::code::reset)) return *fault;
  // Copied out because session_ is emptied before the last uses of the number.
  const unsigned board = session_->board;
  images_.at(board) = std::move(session_->image);
  session_.reset();
  completed_ = board;
  log("board " + std::to_string(board) + ": reset, image of " +
      std::to_string(images_.at(board)->size()) + " bytes complete");
  return acknowledge(link::code::reset);
}

// Needs an open session, which each handler makes sure of first. The first matching fault in the
// list wins; a fault without a board fits each board.
std::optional<LinkAnswer> LinkResponder::injected(LinkCommand command, std::uint8_t code) {
  const Session& session = *session_;
  // Chunks are numbered for data commands alone. The current one is not counted yet, hence the 1
  // added.
  const unsigned chunk = command == LinkCommand::data ? session.chunks + 1 : 0;
  for (const CommandFault& fault : faults_.commands) {
    if (fault.command != command || (fault.board && *fault.board != session.board) ||
        (fault.chunk != 0 && fault.chunk != chunk)) {
      continue;
    }
    const std::string where = "board " + std::to_string(session.board) + ": " +
                              command_name(command) +
                              (chunk != 0 ? " " + std::to_string(chunk) : std::string());
    if (fault.refusal) {
      log(where + " refused with error " + std::to_string(*fault.refusal) + " (injected)");
      return refuse(code, *fault.refusal);
    }
    log(where + ": silent from here on (injected)");
    // From now on answer() drops this session's commands; the next good start opens a new session
    // with the flag off.
    session_->silent = true;
    // An empty answer is not the same as nullopt: it makes the handler return without sending,
    // while nullopt lets it carry on and acknowledge.
    return LinkAnswer{};
  }
  return std::nullopt;
}

bool LinkResponder::lost_on_the_way() {
  const unsigned frame = ++frames_received_;
  // The draw is made for every frame, so the frames a seed loses do not depend on the chosen one.
  const bool drawn =
      faults_.lose_rate > 0 && std::uniform_real_distribution<>(0, 1)(random_) < faults_.lose_rate;
  // Either cause is enough, and a frame hit by both counts as one loss.
  if (!drawn && frame != faults_.lose_frame) return false;
  ++frames_lost_;
  log("command-link frame " + std::to_string(frame) + " lost (injected)");
  return true;
}

// Leaves the session as it is, so after a bad size, data or reset command the host can still send
// the right one.
LinkAnswer LinkResponder::violation(std::uint8_t code, const std::string& what) {
  violations_.push_back(what);
  log("violation: " + what);
  return refuse(code, protocol_error);
}

}  // namespace vexa::sim
