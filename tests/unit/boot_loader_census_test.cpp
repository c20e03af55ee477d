// The census of the boot loaders asking on the local network, driven by made-up times: what is
// counted, under which MAC, and what is passed over. Nothing here waits.

#include "netboot/boot_loader_census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netboot/bootp.h"
#include "tests/support/boot_datagrams.h"

namespace vexa::netboot::boot_loader_census_test {
namespace {

using std::chrono::milliseconds;

constexpr int local_interface = 3;
constexpr MacAddress first_mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};
constexpr MacAddress second_mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x02};

using testing::bootp_request;

BootTime at(long ms) {
  return BootTime{} + milliseconds(ms);
}

TEST(BootLoaderCensus, CountsEachBootLoaderUnderItsMacAndPassesOverTheRest) {
  struct Arrival {
    long ms;
    std::vector<std::uint8_t> bytes;
    BootSocket socket = BootSocket::bootp;
    int interface_index = local_interface;
    bool first = false;  // expected: its first request
  };
  const std::vector<Arrival> arrivals{
      {100, bootp_request(first_mac, "stellaris"), BootSocket::bootp, local_interface, true},
      {200, bootp_request(second_mac, "pxe")},                         // a network boot of a PC
      {300, bootp_request(second_mac, "TiVa"), BootSocket::bootp, 7},  // another network
      {400, bootp_request(second_mac, "tiva"), BootSocket::tftp_listen},
      {3100, bootp_request(first_mac, "stellaris")},
      {3200, bootp_request(second_mac, "TiVa"), BootSocket::bootp, local_interface, true},
      {6100, bootp_request(first_mac, "stellaris")},
  };
  BootLoaderCensus census(local_interface);
  const Endpoint from{Ipv4Address::any(), bootp::client_port};
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.ms);
    const auto first = census.on_datagram(
        {arrival.socket, from, arrival.bytes, arrival.interface_index}, at(arrival.ms));
    EXPECT_EQ(first.has_value(), arrival.first);
  }
  ASSERT_EQ(census.seen().size(), 2u);
  const AskingBootLoader& one = census.seen()[0];
  EXPECT_EQ(one.mac, first_mac);
  EXPECT_EQ(one.server_name, "stellaris");
  EXPECT_EQ(one.requests, 3u);
  EXPECT_EQ(one.first, at(100));
  EXPECT_EQ(one.last, at(6100));
  EXPECT_EQ(one.from, from);
  const AskingBootLoader& two = census.seen()[1];
  EXPECT_EQ(two.mac, second_mac);
  EXPECT_EQ(two.server_name, "TiVa");
  EXPECT_EQ(two.requests, 1u);
}

TEST(BootLoaderCensus, AShortRequestIsJudgedAsIfZerosFollowedIt) {
  BootLoaderCensus census(local_interface);
  std::vector<std::uint8_t> bytes = bootp_request(first_mac, "stellaris");
  bytes.resize(bootp::sname + 9);  // the name's terminating zero is cut off
  EXPECT_TRUE(census.on_datagram({BootSocket::bootp, {}, bytes, local_interface}, at(0)));
  bytes.resize(bootp::chaddr + 2);  // no name at all
  EXPECT_FALSE(census.on_datagram({BootSocket::bootp, {}, bytes, local_interface}, at(1)));
  EXPECT_EQ(census.seen().size(), 1u);
}

}  // namespace
}  // namespace vexa::netboot::boot_loader_census_test
