#include "cli/option_parsers.h"

#include <charconv>
#include <cmath>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"
#include "platform/typed_text.h"

namespace vexa::cli {

std::optional<MacAddress> parse_mac_option(std::string_view text) {
  return parse_mac_address(text);
}

std::optional<double> parse_boot_timeout(std::string_view text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (error != std::errc() || stop != end || !std::isfinite(seconds)) return std::nullopt;
  if (seconds < shortest_boot_timeout_seconds || seconds > longest_boot_timeout_seconds) {
    return std::nullopt;
  }
  return seconds;
}

std::string mac_option_error(const std::string& text) {
  if (parse_mac_option(text)) return "";
  return not_a_mac_text(text);
}

std::string ipv4_option_error(const std::string& text) {
  if (Ipv4Address::parse(text)) return "";
  return not_an_ipv4_text(text);
}

std::string boot_timeout_error(const std::string& text) {
  if (parse_boot_timeout(text)) return "";
  return shown_text(text) + " is not a number of seconds from 1 to 3600";
}

}  // namespace vexa::cli
