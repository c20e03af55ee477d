/*
 * Converts an address between bytes and text; the length is checked first, so the fixed offsets
 * the parser reads stay inside the text, and one wrong character rejects the whole of it.
 */
#include "platform/mac_address.h"

#include "platform/hex_digit.h"

namespace vexa {

std::optional<MacAddress> parse_mac_address(std::string_view text) {
  constexpr std::size_t length = 6 * 2 + 5;
  if (text.size() != length) return std::nullopt;
  const char separator = text[2];
  if (separator != '-' && separator != ':') return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const std::size_t at = i * 3;
    // Byte i has its digits at 3 * i and the next place: for i = 1 they are at 3 and 4, with the
    // separator at 2.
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

}  // namespace vexa
