/*
 * Scans typed text into the bytes of a MAC address and draws a box when they are all zeros or all
 * ones. scan_mac_text() walks one position through the text and scan_hex() moves it past each
 * number; a field that does not scan ends the walk.
 */
#include "commands/mac_check.h"

#include <algorithm>
#include <cstdint>

#include "platform/hex_digit.h"

namespace vexa::commands {
namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_hex(char c) {
  return hex_digit(c).has_value();
}

// One %X conversion: white space, an optional sign and "0x" prefix, then hexadecimal digits.
// Returns false when no number stands at `at`.
bool scan_hex(std::string_view text, std::size_t& at, std::uint32_t& value) {
  while (at < text.size() && is_space(text[at]))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The prefix is skipped only when a digit follows it: "0x1F" gives 1F, while "0xg" gives 0 and
  // leaves the position on the x.
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      at + 2 < text.size() && is_hex(text[at + 2])) {
    at += 2;
  }
  if (at >= text.size() || !is_hex(text[at])) return false;
  std::uint32_t number = 0;
  while (at < text.size() && is_hex(text[at])) {
    // Long numbers wrap modulo 2^32, which keeps the low byte intact: "123456789A" still ends in
    // 9A.
    number = number * 16 + *hex_digit(text[at]);
    ++at;
  }
  // "-1" becomes FFFFFFFF, so its byte is FF.
  value = negative ? 0u - number : number;
  return true;
}

}  // namespace

MacAddress scan_mac_text(std::string_view text) {
  MacAddress mac{};
  std::size_t at = 0;
  for (std::size_t field = 0; field < mac.size(); ++field) {
    if (field > 0) {
      if (at >= text.size() || text[at] != '-') break;
      ++at;
    }
    std::uint32_t value = 0;
    if (!scan_hex(text, at, value)) break;
    mac[field] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

bool is_invalid_mac(const MacAddress& mac) {
  return std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0x00; }) ||
         std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0xFF; });
}

void mac_check(const MacAddress& mac, CommandEvents& events) {
  if (is_invalid_mac(mac)) events.box({"Error", "Invalid MAC Address", MessageIcon::error});
}

}  // namespace vexa::commands
