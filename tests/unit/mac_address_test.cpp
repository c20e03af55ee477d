#include "platform/mac_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/hex_digit.h"

namespace vexa {
namespace {

// The strict reading shared by the command line, the devices file and the simulator.
TEST(MacAddress, TakesSixHexPairsJoinedByOneSeparator) {
  struct Case {
    std::string_view text;
    std::optional<MacAddress> mac;
  };
  const MacAddress sample{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const Case cases[] = {
      {"12-34-56-78-9A-BC", sample},
      {"12:34:56:78:9A:BC", sample},
      {"12:34:56:78:9a:bc", sample},
      {"00:1a:b6:00:00:01", MacAddress{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01}},
      {"00-00-00-00-00-00", MacAddress{}},
      {"ff:ff:ff:ff:ff:ff", MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"", std::nullopt},
      {"12:34", std::nullopt},
      {"12-34-56-78-9A", std::nullopt},        // five pairs
      {"12-34-56-78-9A-BC-DE", std::nullopt},  // seven pairs
      {"12-34:56-78:9A-BC", std::nullopt},     // separators mixed
      {"12:34-56-78-9A-BC", std::nullopt},     // the first separator differs from the rest
      {"12-34-56-78-9A:BC", std::nullopt},     // the last separator differs from the rest
      {"12.34.56.78.9A.BC", std::nullopt},     // another separator
      {"12_34_56_78_9A_BC", std::nullopt},
      {"1-34-56-78-9A-BCD", std::nullopt},  // pairs misaligned
      {"12-34-56-78-9A-BG", std::nullopt},  // not hexadecimal
      {"1G-34-56-78-9A-BC", std::nullopt},
      {" 12-34-56-78-9A-B", std::nullopt},   // white space
      {"12-34-56-78-9A-BC ", std::nullopt},  // trailing text
      {"123-45-67-89-AB-CD", std::nullopt},  // a field of three digits
      {"0x12-34-56-78-9A-B", std::nullopt},
      {"+1-34-56-78-9A-BC", std::nullopt},
      {std::string_view("12-34-56-78-9A-B\0", 17), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_mac_address(c.text), c.mac);
  }
}

TEST(MacAddress, HyphenatedTextReadsBackAsTheSameBytes) {
  const MacAddress mac{0x00, 0x1A, 0xB6, 0x0F, 0xF0, 0xFF};
  EXPECT_EQ(hyphenated(mac), "00-1A-B6-0F-F0-FF");
  EXPECT_EQ(parse_mac_address(hyphenated(mac)), mac);
}

TEST(HexDigit, ReadsOneDigitOfEitherCase) {
  EXPECT_EQ(hex_digit('0'), 0);
  EXPECT_EQ(hex_digit('9'), 9);
  EXPECT_EQ(hex_digit('a'), 10);
  EXPECT_EQ(hex_digit('F'), 15);
  for (const char c : {'g', 'G', 'x', ' ', '-', ':', '/', '@', '`', '\0'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(hex_digit(c));
  }
}

}  // namespace
}  // namespace vexa
