// The boot loaders heard asking on the BOOTP port: which datagrams count, and what the table
// keeps of each board.

#include "netboot/boot_loader_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "netboot/bootp.h"

namespace vexa::netboot {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Bytes laid over a datagram of zeros at an offset.
struct Patch {
  // Counted from the datagram's first byte. The offset plus the patch's length must stay within
  // the datagram's size.
  std::size_t offset;
  Bytes bytes;
};

// Patches are laid in the order given, so where two overlap the later one wins. A patch that runs
// past the end makes at() throw instead of writing outside the buffer.
Bytes datagram(std::size_t size, std::initializer_list<Patch> patches) {
  Bytes bytes(size, 0);
  for (const Patch& patch : patches) {
    for (std::size_t i = 0; i < patch.bytes.size(); ++i)
      bytes.at(patch.offset + i) = patch.bytes[i];
  }
  return bytes;
}

// op, htype, hlen, hops; xid.
const Bytes request_head{0x01, 0x01, 0x06, 0x00, 0x5E, 0x11, 0xA0, 0x03};
// Differs from request_head in the first byte alone, so a row built on it is refused for its op
// and nothing else.
const Bytes reply_head{0x02, 0x01, 0x06, 0x00, 0x5E, 0x11, 0xA0, 0x03};
// Only hlen differs from request_head: 0x10 is 16, where an Ethernet MAC has 6 bytes.
const Bytes long_hlen_head{0x01, 0x01, 0x10, 0x00, 0x5E, 0x11, 0xA0, 0x03};
const Bytes mac_07{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
const Bytes mac_08{0x02, 0x00, 0x00, 0x00, 0x00, 0x08};
// No terminating zero is stored here; the zeros that datagram() leaves after the name end it.
const Bytes stellaris{'s', 't', 'e', 'l', 'l', 'a', 'r', 'i', 's'};
// The capitals show that the name is matched without regard to case, and the expected "TIVA" that
// it is reported as it was sent.
const Bytes tiva_upper{'T', 'I', 'V', 'A'};
// A DHCPDISCOVER's vendor field: the magic cookie, option 53 (message type) = 1, the end.
const Bytes dhcp_discover{0x63, 0x82, 0x53, 0x63, 0x35, 0x01, 0x01, 0xFF};

// The size may be cut to make a malformed request, but must still hold the nine letters at
// bootp::sname, or datagram() throws.
Bytes loader_request(const Bytes& mac, std::size_t size = bootp::message_size) {
  return datagram(size, {{0, request_head}, {bootp::chaddr, mac}, {bootp::sname, stellaris}});
}

// The source of a board that has no address yet. With ciaddr zero as well, the table is expected
// to show the unspecified address.
const Endpoint unconfigured{Ipv4Address::any(), bootp::client_port};
// An hour past the clock's epoch, so a time left at its default value cannot pass for a recorded
// one.
const Clock::time_point start = Clock::time_point{} + 1h;

TEST(BootLoaderListener, CountsOnlyABootLoadersRequest) {
  struct Case {
    const char* name;
    Bytes bytes;
    Endpoint from;
    // Expected both as the result of take() and as a row in the table.
    bool counted;
    // This and the address are compared for counted rows only; refused rows leave them blank.
    std::string server_name;
    Ipv4Address address;
  };
  // The refused rows mostly change one thing in a good request: the op, hlen, the name or the last
  // byte. The DHCP client's is also longer, but the counted row of 548 bytes shows that length is
  // not what rules it out.
  const Case cases[] = {
      {"the boot loader's 300 bytes", loader_request(mac_07), unconfigured, true, "stellaris",
       Ipv4Address::any()},
      {"tiva, in capitals, with ciaddr filled in",
       datagram(300, {{0, request_head},
                      {bootp::ciaddr, {192, 168, 1, 200}},
                      {bootp::chaddr, mac_07},
                      {bootp::sname, tiva_upper}}),
       {{192, 168, 1, 50}, 68},
       true,
       "TIVA",
       Ipv4Address{192, 168, 1, 200}},
      {"no ciaddr: the source address",
       loader_request(mac_07),
       {{192, 168, 1, 201}, 68},
       true,
       "stellaris",
       Ipv4Address{192, 168, 1, 201}},
      {"a longer datagram, as DHCP allows", loader_request(mac_07, 548), unconfigured, true,
       "stellaris", Ipv4Address::any()},
      {"a DHCP client: options, no server name",
       datagram(548, {{0, request_head}, {bootp::chaddr, mac_07}, {bootp::vend, dhcp_discover}}),
       unconfigured,
       false,
       "",
       {}},
      {"a reply (op 2)",
       datagram(300, {{0, reply_head}, {bootp::chaddr, mac_07}, {bootp::sname, stellaris}}),
       unconfigured,
       false,
       "",
       {}},
      {"hlen 16",
       datagram(300, {{0, long_hlen_head}, {bootp::chaddr, mac_07}, {bootp::sname, stellaris}}),
       unconfigured,
       false,
       "",
       {}},
      {"another server name",
       datagram(300, {{0, request_head}, {bootp::chaddr, mac_07}, {bootp::sname, {'p', 'x', 'e'}}}),
       unconfigured,
       false,
       "",
       {}},
      {"one byte short", loader_request(mac_07, 299), unconfigured, false, "", {}},
      {"only the head", request_head, unconfigured, false, "", {}},
      {"empty", {}, unconfigured, false, "", {}},
  };
  for (const Case& c : cases) {
    // A fresh listener for each row: the rows share one MAC, and a shared table would add up their
    // requests.
    BootLoaderListener listener;
    EXPECT_EQ(listener.take(c.bytes, c.from, start), c.counted) << c.name;
    // Fatal, because front() below needs a row to exist.
    ASSERT_EQ(listener.boot_loaders().size(), c.counted ? 1u : 0u) << c.name;
    if (!c.counted) continue;
    const AskingBootLoader& loader = listener.boot_loaders().front();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(loader.mac, (MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x07})) << c.name;
    EXPECT_EQ(loader.server_name, c.server_name) << c.name;
    EXPECT_EQ(loader.address, c.address) << c.name;
    EXPECT_EQ(loader.requests, 1u) << c.name;
  }
}

// The datagrams to be ignored are placed where counting them would show. The DHCP one at 1 s would
// make 08 start too early, the reply at 4 s would give 08 a second request, and the short one at 7
// s would make 07's count 4 and its last time 7 s.
TEST(BootLoaderListener, KeepsEachBoardOnceWithItsCountAndTimes) {
  BootLoaderListener listener;
  // 07 asks every three seconds, 08 starts later; a DHCP client and a reply come in between.
  const Bytes dhcp =
      datagram(548, {{0, request_head}, {bootp::chaddr, mac_08}, {bootp::vend, dhcp_discover}});
  const Bytes reply =
      datagram(300, {{0, reply_head}, {bootp::chaddr, mac_08}, {bootp::sname, stellaris}});
  const struct {
    Clock::duration at;
    Bytes bytes;
    Endpoint from;
  } arrivals[] = {
      {0s, loader_request(mac_07), unconfigured},
      {1s, dhcp, unconfigured},
      {2s, loader_request(mac_08), {{192, 168, 1, 201}, 68}},
      {3s, loader_request(mac_07), unconfigured},
      {4s, reply, {{192, 168, 1, 1}, 67}},
      {6s, loader_request(mac_07), unconfigured},
      {7s, loader_request(mac_07, 299), unconfigured},  // malformed: not counted
  };
  // What take() returns is not looked at here; the finished table is the evidence.
  for (const auto& arrival : arrivals)
    listener.take(arrival.bytes, arrival.from, start + arrival.at);

  const std::vector<AskingBootLoader>& table = listener.boot_loaders();
  ASSERT_EQ(table.size(), 2u);
  // Rows stand in the order the boards were first heard: 07 at 0 s, then 08 at 2 s.
  EXPECT_EQ(table[0].mac, (MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x07}));
  // The requests at 0, 3 and 6 s.
  EXPECT_EQ(table[0].requests, 3u);
  EXPECT_EQ(table[0].first, start);
  EXPECT_EQ(table[0].last, start + 6s);
  EXPECT_EQ(table[0].address, Ipv4Address::any());
  EXPECT_EQ(table[1].mac, (MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x08}));
  // A single request, so the first and last times below are the same.
  EXPECT_EQ(table[1].requests, 1u);
  EXPECT_EQ(table[1].first, start + 2s);
  EXPECT_EQ(table[1].last, start + 2s);
  EXPECT_EQ(table[1].address, (Ipv4Address{192, 168, 1, 201}));
}

// Once the table is full, new MACs get no row, while the boards already in it go on being counted.
TEST(BootLoaderListener, AFloodOfMadeUpMacsCannotGrowTheTableWithoutEnd) {
  BootLoaderListener listener;
  for (std::size_t i = 0; i < most_boot_loaders + 10; ++i) {
    // The loop index fills the last two bytes, so 258 ends in 01 02. The MACs stay distinct as
    // long as the index fits in 16 bits.
    const Bytes mac{
        0x02, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    listener.take(loader_request(mac), unconfigured, start);
  }
  // The last ten MACs found the table full and left no row.
  EXPECT_EQ(listener.boot_loaders().size(), most_boot_loaders);
  // A board already in the table is still counted.
  EXPECT_TRUE(listener.take(loader_request({0x02, 0x00, 0x00, 0x00, 0x00, 0x00}), unconfigured,
                            start + 1s));
  // The first row is still the MAC made from index 0: one request from the loop and one from the
  // call above. The flood did not push it out.
  EXPECT_EQ(listener.boot_loaders().front().requests, 2u);
}

}  // namespace
}  // namespace vexa::netboot
