// The main board's replies on the command link, as the host judges them. A reply lands on the
// reply frame over what the previous exchange left (an empty reply changes nothing, one longer
// than 64 bytes is no reply at all); byte 0 acknowledges the command when it is the complement
// of the command's code, and otherwise byte 1 is the device's error byte, which becomes the
// status-label text of the refusal.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/channel_frames.h"
#include "link/command_frame.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace link = vexa::link;
using vexa::fuzz::require;

// "<prefix><n>": n the error byte for 1..5, 6 for every other byte.
void check_numbered(const std::string& text, const std::string& prefix, std::uint8_t error) {
  const char expected = error >= 1 && error <= 5 ? static_cast<char>('0' + error) : '6';
  require(text.size() == prefix.size() + 1 && text.starts_with(prefix) && text.back() == expected);
}

// "ERR_DNLD0" and the error byte as two lower-case hexadecimal digits.
void check_size_refusal(const std::string& text, std::uint8_t error) {
  const std::string prefix = "ERR_DNLD0";
  require(text.size() == prefix.size() + 2 && text.starts_with(prefix));
  const std::string digits = text.substr(prefix.size());
  require(std::all_of(digits.begin(), digits.end(),
                      [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
  require(std::strtoul(digits.c_str(), nullptr, 16) == error);
}

void judge(const link::Frame& reply, std::uint8_t command_code) {
  const bool acknowledged = link::acknowledges(command_code, reply[0]);
  require(acknowledged == (reply[0] == link::acknowledgement_of(command_code)));
  require(acknowledged == (static_cast<std::uint8_t>(command_code + reply[0]) == 0xFF));
  require(link::acknowledgement_of(link::acknowledgement_of(command_code)) == command_code);
  if (acknowledged) return;
  const std::uint8_t error = reply[link::reply_error_byte];
  switch (command_code) {
    case link::code::start:
      require(link::start_refusal_text(error) == "ERR_PGM02");
      break;
    case link::code::size:
      check_size_refusal(link::size_refusal_text(error), error);
      break;
    case link::code::data:
      check_numbered(link::full_chunk_refusal_text(error), "ERR_DNLD10", error);
      check_numbered(link::partial_chunk_refusal_text(error), "ERR_DNLD20", error);
      break;
    case link::code::reset:
      check_numbered(link::reset_refusal_text(error), "ERR_SRST0", error);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > link::frame_size) return 0;  // not a reply: the exchange fails
  for (const std::uint8_t code : {link::code::connect, link::code::start, link::code::size,
                                  link::code::data, link::code::reset}) {
    // Each exchange clears bytes 0 and 1; the rest of the frame is what the last reply left.
    link::Frame reply;
    reply.fill(0x5C);
    reply[0] = reply[1] = 0;
    std::copy_n(data, size, reply.begin());
    judge(reply, code);
  }
  return 0;
}
