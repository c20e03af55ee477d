#include "cli/option_parsers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "netboot/mac_text.h"
#include "platform/ipv4_address.h"

namespace vexa::cli {
namespace {

// The text as an operator can read it back in a one-line message: printable ASCII kept, every
// other byte shown as \xNN.
std::string quoted(const std::string& text) {
  std::string shown = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      shown += escaped;
    }
  }
  return shown + "'";
}

}  // namespace

std::optional<netboot::MacAddress> parse_mac_option(std::string_view text) {
  return netboot::parse_mac_pairs(text);
}

std::string hyphenated(const netboot::MacAddress& mac) {
  return netboot::hyphenated(mac);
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
  return quoted(text) + " is not a MAC address: six hex pairs joined by - or :, " +
         "e.g. 12-34-56-78-9A-BC";
}

std::string ipv4_option_error(const std::string& text) {
  if (Ipv4Address::parse(text)) return "";
  return quoted(text) + " is not an IPv4 address: four numbers 0-255 joined by dots, " +
         "e.g. 192.168.1.200";
}

std::string boot_timeout_error(const std::string& text) {
  if (parse_boot_timeout(text)) return "";
  return quoted(text) + " is not a number of seconds from 1 to 3600";
}

}  // namespace vexa::cli
