/*
 * Checks how command line words are turned into a MAC address, a set of boards, a number of
 * seconds or an IPv4 address. Each parser returns an OptionReading, in which either the value is
 * set and the refusal is empty, or the value is missing and the refusal tells the user why. The
 * tests run tables of texts through a parser and check both halves, then compare some refusals
 * word for word, so a change to a message has to be made here as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/option_parsers.h"
#include "platform/mac_address.h"

namespace vexa::cli {
namespace {

// Digits may be in either case and the separator may be - or :, but the one found first has to be
// used in all five gaps. Sixes of zeros and of FF are taken too: the parser judges the form, not
// whether a device could have the address.
TEST(MacOption, TakesSixHexPairsJoinedByOneSeparator) {
  using Mac = MacAddress;
  struct Case {
    const char* text;
    std::optional<Mac> mac;
  };
  const Mac sample{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const Case cases[] = {
      {"12-34-56-78-9A-BC", sample},
      {"12:34:56:78:9A:BC", sample},
      {"12:34:56:78:9a:bc", sample},
      {"00-00-00-00-00-00", Mac{}},
      {"ff:ff:ff:ff:ff:ff", Mac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"", std::nullopt},
      {"12:34", std::nullopt},
      {"12-34:56-78:9A-BC", std::nullopt},   // separators mixed
      {"12.34.56.78.9A.BC", std::nullopt},   // another separator
      {"1-34-56-78-9A-BCD", std::nullopt},   // pairs misaligned
      {"12-34-56-78-9A-BG", std::nullopt},   // not hexadecimal
      {" 12-34-56-78-9A-B", std::nullopt},   // white space
      {"12-34-56-78-9A-BC ", std::nullopt},  // trailing text
      {"123-45-67-89-AB-CD", std::nullopt},  // a field of three digits
      {"0x12-34-56-78-9A-B", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const OptionReading<MacAddress> read = read_mac_option(c.text);
    EXPECT_EQ(read.value, c.mac);
    // A refused text must come with a reason, and an accepted one must leave the reason empty.
    EXPECT_EQ(read.refusal.empty(), c.mac.has_value());
  }
}

TEST(MacOption, HyphenatedTextNamesTheSameBytes) {
  const MacAddress mac{0x00, 0x1A, 0xB6, 0x0F, 0xF0, 0xFF};
  EXPECT_EQ(hyphenated(mac), "00-1A-B6-0F-F0-FF");
  // Reading back what hyphenated() writes must give the same bytes, leading zeros included.
  EXPECT_EQ(read_mac_option(hyphenated(mac)).value, mac);
  EXPECT_EQ(read_mac_option("12:34").refusal,
            "'12:34' is not a MAC address: six hex pairs joined by - or :, e.g. 12-34-56-78-9A-BC");
}

TEST(BoardsOption, TakesChannelBoardsOneToFourAndMainJoinedByCommas) {
  const struct {
    const char* text;
    const char* boards;  // as the selection writes itself; null when refused
  } cases[] = {
      {"1,2,3,4,main", "1,2,3,4,main"},
      {"main,4,3,2,1", "1,2,3,4,main"},  // any order
      {"2", "2"},
      {"main", "main"},
      {"1,3", "1,3"},
      {"2,2,main,main", "2,main"},  // a board named twice is taken once
      {"", nullptr},
      {",", nullptr},
      {"1,", nullptr},
      {",2", nullptr},
      {"1,,2", nullptr},
      {"0", nullptr},
      {"5", nullptr},
      {"12", nullptr},
      {"MAIN", nullptr},
      {"Main", nullptr},
      {" 2", nullptr},
      {"2 ", nullptr},
      {"1;2", nullptr},
      {"all", nullptr},
      {"channel1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const OptionReading<commands::BoardSelection> read = read_boards_option(c.text);
    // This must be an ASSERT: a mismatch ends the test here, before value is dereferenced below.
    ASSERT_EQ(read.value.has_value(), c.boards != nullptr);
    EXPECT_EQ(read.refusal.empty(), c.boards != nullptr);
    if (c.boards) {
      // The selection writes itself in board order and without repeats, so "main,4,3,2,1" is
      // compared with "1,2,3,4,main".
      EXPECT_EQ(read.value->text(), c.boards);
    }
  }
}

TEST(BoardsOption, SaysWhyAListIsRefused) {
  const char* const help = ": name channel boards 1 to 4 and main, joined by commas, e.g. 2,main";
  EXPECT_EQ(read_boards_option("5").refusal, std::string("'5' is not a board") + help);
  EXPECT_EQ(read_boards_option("").refusal, std::string("the list is empty") + help);
  EXPECT_EQ(read_boards_option("1,,2").refusal, std::string("'1,,2' has an empty entry") + help);
}

// Both bounds are included. Exponents are read (1e3 is 1000) but hexadecimal is not. The "nan" row
// matters because NaN compares false with either bound, so a check for "below 1 or above 3600"
// would let it through.
TEST(BootTimeoutOption, TakesSecondsFromOneToAnHour) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"1", 1.0},
      {"30", 30.0},
      {"2.5", 2.5},
      {"3600", 3600.0},
      {"1e3", 1000.0},
      {"0.999", std::nullopt},
      {"0.0001", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"3600.5", std::nullopt},
      {"1e300", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"infinity", std::nullopt},
      {"", std::nullopt},
      {"30s", std::nullopt},
      {" 30", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const OptionReading<double> read = read_seconds_option(c.text);
    // Exact comparison of doubles works here because each expected value has an exact binary form.
    EXPECT_EQ(read.value, c.seconds);
    EXPECT_EQ(read.refusal.empty(), c.seconds.has_value());
  }
  EXPECT_EQ(read_seconds_option("0").refusal, "'0' is not a number of seconds from 1 to 3600");
}

TEST(Ipv4Option, RefusesWhatTheCoreParserRefusesAndShowsItReadably) {
  EXPECT_EQ(read_ipv4_option("192.168.1.200").value, (Ipv4Address{192, 168, 1, 200}));
  EXPECT_EQ(read_ipv4_option("192.168.1.200").refusal, "");
  for (const char* text : {" 1.2.3.4", "1.2.3.4 ", "300.1.1.1", "1.2.3", "", "1.2.3.4.5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_ipv4_option(text).value);
    EXPECT_NE(read_ipv4_option(text).refusal, "");
  }
  // Bytes a terminal would act on are shown, not sent.
  EXPECT_EQ(read_ipv4_option(std::string("1.2.3.4\x1b[2J", 11)).refusal.substr(0, 16),
            "'1.2.3.4\\x1B[2J'");
}

}  // namespace
}  // namespace vexa::cli
