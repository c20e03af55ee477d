/*
 * Runs each option's text through a parser that gives an optional, and pairs an empty result with
 * a refusal that quotes the text. The board list is the exception: its reader words its own
 * refusal, which is passed on as it stands.
 */
#include "cli/option_parsers.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/typed_text.h"

namespace vexa::cli {
namespace {

std::optional<double> seconds_of(std::string_view text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // from_chars stops at the first character it cannot use, so "30s" ends before the 's' and is
  // refused, as is " 30" with its leading space. "nan" does parse, and would pass both range tests
  // below because every comparison with it is false; isfinite turns it away.
  if (error != std::errc() || stop != end || !std::isfinite(seconds)) return std::nullopt;
  if (seconds < shortest_boot_timeout_seconds || seconds > longest_boot_timeout_seconds) {
    return std::nullopt;
  }
  return seconds;
}

// What `text` read as, or the refusal `refused` words for it.
template <typename T>
OptionReading<T> reading(std::optional<T> value, std::string_view text,
                         std::string (*refused)(std::string_view)) {
  if (value) return {std::move(value), {}};
  return {std::nullopt, refused(text)};
}

std::string not_seconds_text(std::string_view text) {
  // The limits are spelled out here: a change to the header's two constants has to be made in this
  // text too.
  return shown_text(text) + " is not a number of seconds from 1 to 3600";
}

}  // namespace

OptionReading<MacAddress> read_mac_option(std::string_view text) {
  return reading(parse_mac_address(text), text, not_a_mac_text);
}

OptionReading<Ipv4Address> read_ipv4_option(std::string_view text) {
  return reading(Ipv4Address::parse(text), text, not_an_ipv4_text);
}

OptionReading<double> read_seconds_option(std::string_view text) {
  return reading(seconds_of(text), text, not_seconds_text);
}

OptionReading<commands::BoardSelection> read_boards_option(std::string_view text) {
  commands::BoardListReading reading = commands::read_board_list(text);
  return {std::move(reading.boards), std::move(reading.refusal)};
}

}  // namespace vexa::cli
