#pragma once
// One hexadecimal digit as the typed texts of this program read it: 0-9, a-f and A-F.

#include <cstdint>
#include <optional>

namespace vexa {

// The digit's value 0..15; nothing for any other character (no white space, sign or prefix).
constexpr std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace vexa
