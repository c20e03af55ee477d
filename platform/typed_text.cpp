/*
 * Builds one-line refusal messages around text an operator typed, with shown_text() making the
 * unprintable bytes visible for the other two.
 */
#include "platform/typed_text.h"

namespace vexa {

std::string shown_text(std::string_view text) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string shown = "'";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and give a negative index into
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0x0F];
    }
  }
  return shown + "'";
}

std::string not_a_mac_text(std::string_view text) {
  return shown_text(text) +
         " is not a MAC address: six hex pairs joined by - or :, e.g. 12-34-56-78-9A-BC";
}

std::string not_an_ipv4_text(std::string_view text) {
  return shown_text(text) +
         " is not an IPv4 address: four numbers 0-255 joined by dots, e.g. 192.168.1.200";
}

}  // namespace vexa
