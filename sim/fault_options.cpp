/*
 * Parses the colon-separated texts of --refuse and --silent-from into a CommandFault, or gives
 * nullopt when a part is wrong. Both parsers split the text and let target() read the board,
 * command and optional chunk; a refusal then adds its error byte.
 */
#include "sim/fault_options.h"

#include <charconv>
#include <string>
#include <vector>

namespace vexa::sim {
namespace {

// Empty parts are kept, so "1::3" gives three parts and an empty text gives one. The parts are
// views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t colon; (colon = text.find(':')) != std::string_view::npos;) {
    parts.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  parts.push_back(text);
  return parts;
}

// from_chars knows no 0x prefix, so it is taken off first: "0xEE" gives 238. A bare "0x", a sign,
// trailing characters such as "4x", and overflow all give nullopt.
std::optional<unsigned> number(std::string_view text, unsigned max) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

std::optional<LinkCommand> command(std::string_view name) {
  if (name == "start") return LinkCommand::start;
  if (name == "size") return LinkCommand::size;
  if (name == "data") return LinkCommand::data;
  if (name == "reset") return LinkCommand::reset;
  return std::nullopt;
}

// Reads BOARD:COMMAND and, for data commands, an optional CHUNK from the front of `parts`.
std::optional<CommandFault> target(const std::vector<std::string_view>& parts, std::size_t used) {
  // `used` is the number of parts without a CHUNK: 3 for a refusal, 2 for a silence. The callers
  // make sure that parts[0] and parts[1] exist.
  if (parts.size() != used && parts.size() != used + 1) return std::nullopt;
  CommandFault fault;
  if (parts[0] != "*") {
    const auto board = number(parts[0], 3);
    if (!board) return std::nullopt;
    fault.board = *board;
  }
  const auto which = command(parts[1]);
  if (!which) return std::nullopt;
  fault.command = *which;
  if (parts.size() == used + 1) {
    const auto chunk = number(parts[2], 0xFFFFFFFF);
    // Chunk 0 is turned down because injected() reads 0 as every data command.
    if (*which != LinkCommand::data || !chunk || *chunk == 0) return std::nullopt;
    fault.chunk = *chunk;
  }
  return fault;
}

}  // namespace

// The number of parts decides what a number means: in "1:data:3" the 3 is the error, in
// "1:data:4:3" the 4 is the chunk.
std::optional<CommandFault> parse_refusal(std::string_view text) {
  const std::vector<std::string_view> parts = split(text);
  if (parts.size() < 3) return std::nullopt;
  std::optional<CommandFault> fault = target(parts, 3);
  const auto error = number(parts.back(), 0xFF);
  if (!fault || !error) return std::nullopt;
  fault->refusal = static_cast<std::uint8_t>(*error);
  return fault;
}

// The refusal is left unset, which is how injected() tells a silence from a refusal.
std::optional<CommandFault> parse_silence(std::string_view text) {
  const std::vector<std::string_view> parts = split(text);
  if (parts.size() < 2) return std::nullopt;
  return target(parts, 2);
}

}  // namespace vexa::sim
