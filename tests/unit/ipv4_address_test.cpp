/*
 * Checks IPv4 text parsing and the conversions between octets, integer byte orders and text. A
 * table pairs each input with the address expected, or with nullopt where parsing must refuse, and
 * a failing row prints its input with any NUL made visible.
 */
#include "platform/ipv4_address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vexa {
namespace {

using namespace std::string_view_literals;

// The text with each NUL written as \0, for failure messages.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text)
    out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

TEST(Ipv4Address, ParsesDottedDecimalAsInetPtonDoes) {
  const struct {
    std::string_view text;
    std::optional<Ipv4Address> expected;
  } cases[] = {
      {"192.168.1.200", Ipv4Address{192, 168, 1, 200}},
      {"0.0.0.0", Ipv4Address::any()},
      {"255.255.255.255", Ipv4Address::limited_broadcast()},
      {"256.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"192.168.001.200.", std::nullopt},
      {"192.168.01.200", std::nullopt},
      // A NUL ends the text for inet_pton; what follows it must not be ignored.
      {"255.255.255.2\0d"sv, std::nullopt},
      {"1.2.3.4\0"sv, std::nullopt},
      {"\0"sv, std::nullopt},
      {"1.2\0.3.4"sv, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ipv4Address::parse(c.text), c.expected) << '"' << shown(c.text) << '"';
}

TEST(Ipv4Address, ConvertsBetweenByteOrdersAndText) {
  const Ipv4Address address{10, 0, 0, 5};
  EXPECT_EQ(address.host_order(), 0x0A000005u);
  // Checked as a round trip because the integer value of network order depends on the machine's
  // endianness.
  EXPECT_EQ(Ipv4Address::from_network_order(address.network_order()), address);
  EXPECT_EQ(address.to_string(), "10.0.0.5");
  EXPECT_EQ(to_string(Endpoint{address, 69}), "10.0.0.5:69");
  EXPECT_EQ(address.octet(0), 10);
  EXPECT_EQ(address.octet(3), 5);
}

}  // namespace
}  // namespace vexa
