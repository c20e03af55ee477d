/*
 * Pins the lenient scan of MAC text, the warning given on its result, and the elapsed-time text.
 * The scan yields an address for every input here, leaving zero in the fields it did not reach, so
 * malformed text draws a warning only when the resulting bytes are all zeros or all ones.
 */
#include "commands/mac_check.h"

#include <gtest/gtest.h>

#include "commands/elapsed_time.h"
#include "tests/support/recording_events.h"

namespace vexa::commands {
namespace {

using Mac = MacAddress;

TEST(MacCheck, ScansAsHexadecimalFieldsJoinedByHyphens) {
  const struct {
    const char* text;
    Mac mac;
  } cases[] = {
      {"12-34-56-78-9A-BC", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"12-34-56-78-9a-bc", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"  1-2-3-4-5-6", {1, 2, 3, 4, 5, 6}},
      {"12- 34-56-78-9A-BC", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},  // %X skips white space
      {"12 -34-56-78-9A-BC", {0x12, 0, 0, 0, 0, 0}},  // the hyphen must follow its number
      {"12:34:56:78:9A:BC", {0x12, 0, 0, 0, 0, 0}},   // colons: only the first field
      {"1FF-100-0-0-0-1", {0xFF, 0x00, 0, 0, 0, 1}},  // the low 8 bits of each field
      {"12-34-zz-78-9A-BC", {0x12, 0x34, 0, 0, 0, 0}},
      {"", {}},
      {"0x12-0X34-56-78-9A-BC", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scan_mac_text(c.text), c.mac) << '"' << c.text << '"';
}

TEST(MacCheck, WarnsForAllZerosOrAllOnesAndNeverRefuses) {
  // The colon stops the scan after one field: "00:34:56:78:9A:BC" leaves six zero bytes and warns,
  // while "12:34:56:78:9A:BC" leaves 12 in front and does not.
  const struct {
    const char* text;
    bool warns;
  } cases[] = {{"00-00-00-00-00-00", true},  {"", true},
               {"FF-FF-FF-FF-FF-FF", true},  {"00-00-00-00-00-01", false},
               {"FF-FF-FF-FF-FF-FE", false}, {"12:34:56:78:9A:BC", false},
               {"00:34:56:78:9A:BC", true}};
  for (const auto& c : cases) {
    testing::RecordingEvents display;
    const Mac mac = scan_mac_text(c.text);
    mac_check(mac, display);
    // A second scan of the same text gives the reference that shows the check left the address
    // unchanged.
    EXPECT_EQ(mac, scan_mac_text(c.text));
    EXPECT_EQ(display.messages(), c.warns
                                      ? std::vector<std::string>{"Error|Invalid MAC Address|error"}
                                      : std::vector<std::string>{})
        << c.text;
  }
}

TEST(ElapsedTime, ShowsSecondsAndMillisecondsWithThreeDigitsAtLeast) {
  EXPECT_EQ(elapsed_text(34200), "TTD 034.200 sec");
  EXPECT_EQ(elapsed_text(2750), "TTD 002.750 sec");
  EXPECT_EQ(elapsed_text(0), "TTD 000.000 sec");
  // Three digits is a minimum width, not a limit: 1234567 ms splits into 1234 s and 567 ms, and
  // all four digits stay.
  EXPECT_EQ(elapsed_text(1234567), "TTD 1234.567 sec");
}

}  // namespace
}  // namespace vexa::commands
