/*
 * Converts a MAC address from and to text of six hex pairs. Parsing takes hyphens or colons and
 * either letter case; writing gives hyphens and upper case, so its output parses back to the same
 * address.
 */
#include "netboot/mac_text.h"

#include <cstdint>

namespace vexa::netboot {
namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<MacAddress> parse_mac_pairs(std::string_view text) {
  constexpr std::size_t length = 6 * 2 + 5;
  // Checked first, because the fixed length of 17 keeps every index below, up to text[16], inside
  // the text.
  if (text.size() != length) return std::nullopt;
  const char separator = text[2];
  if (separator != '-' && separator != ':') return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const std::size_t at = i * 3;
    // Each later separator must match the one at text[2], so mixed hyphens and colons are refused.
    if (i > 0 && text[at - 1] != separator) return std::nullopt;
    const std::optional<std::uint8_t> high = hex_digit(text[at]);
    const std::optional<std::uint8_t> low = hex_digit(text[at + 1]);
    if (!high || !low) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return mac;
}

std::string hyphenated(const MacAddress& mac) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) text += '-';
    text += digits[mac[i] >> 4];
    text += digits[mac[i] & 0x0F];
  }
  return text;
}

}  // namespace vexa::netboot
