#include "sim/link_responder.h"

#include "link/command_frame.h"

namespace vexa::sim {

LinkAnswer LinkResponder::answer(std::span<const std::uint8_t> request) {
  if (request.size() != link::frame_size) return {};
  if (request[0] == link::code::connect && request[1] == link::connect_request) {
    return answer_connect();
  }
  return {};
}

LinkAnswer LinkResponder::answer_connect() {
  ++connect_requests_;
  LinkAnswer answer;
  if (faults_.silent) return answer;
  answer.send = true;
  answer.from_stranger_first = faults_.foreign_first.has_value();
  if (faults_.empty_reply) return answer;
  if (faults_.oversized_reply) {
    answer.datagram.assign(link::frame_size + 1, 0);
    answer.datagram[0] = link::acknowledgement_of(link::code::connect);
    return answer;
  }
  const std::uint8_t first =
      faults_.refusal.value_or(link::acknowledgement_of(link::code::connect));
  answer.datagram = {first,
                     0x00,
                     static_cast<std::uint8_t>(board_identity),
                     static_cast<std::uint8_t>(board_identity >> 8),
                     static_cast<std::uint8_t>(board_identity >> 16),
                     static_cast<std::uint8_t>(board_identity >> 24)};
  return answer;
}

}  // namespace vexa::sim
