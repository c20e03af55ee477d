/*
 * Checks which BOOTP requests count as the boot loader's and how such a request becomes its reply.
 * The tests start from one well-formed message built by a helper. The filter is tried with
 * accepted names and with spoiled copies, and the reply is made in place and compared byte by byte
 * with the untouched original.
 */
#include "netboot/bootp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vexa::netboot::bootp {
namespace {

constexpr MacAddress mac{0x00, 0x1A, 0xB6, 0x12, 0x34, 0x56};
using Message = std::array<std::uint8_t, message_size>;

// The name is copied without its terminator, which comes from the zeroed message, so it must be
// shorter than the sname field.
Message request(const char* server_name = "stellaris") {
  Message m{};
  m[op] = 1;
  m[htype] = 1;
  m[hlen] = 6;
  m[3] = 0;
  const std::uint8_t transaction[] = {0xDE, 0xAD, 0xBE, 0xEF};
  std::memcpy(m.data() + xid, transaction, 4);
  std::memcpy(m.data() + chaddr, mac.data(), mac.size());
  std::memcpy(m.data() + sname, server_name, std::strlen(server_name));
  // Each vend byte holds the low byte of its own offset, so a reply that cleared or shifted the
  // field would show.
  for (std::size_t i = vend; i < message_size; ++i)
    m[i] = static_cast<std::uint8_t>(i);
  return m;
}

TEST(Bootp, AcceptsTheBootLoadersRequestInAnyCase) {
  for (const char* name : {"stellaris", "STELLARIS", "Stellaris", "tiva", "TiVa"}) {
    EXPECT_TRUE(is_boot_loader_request(request(name), mac)) << name;
  }
}

// Each message spoils one field of an otherwise acceptable request, so a wrong acceptance points
// at the check for that field.
TEST(Bootp, RejectsEveryOtherRequest) {
  Message sname_prefix = request("stellaris2");
  Message empty_sname = request("");
  Message long_hlen = request();
  long_hlen[hlen] = 16;
  Message a_reply = request();
  a_reply[op] = 2;
  Message other_mac = request();
  other_mac[chaddr + 5] ^= 0x01;
  Message other_htype = request();
  other_htype[htype] = 6;
  Message unterminated = request();
  std::memset(unterminated.data() + sname, 'a', sname_size);  // runs into the file field
  std::memcpy(unterminated.data() + file, "\0", 1);
  const struct {
    const char* name;
    const Message& message;
  } cases[] = {{"sname only starts with stellaris", sname_prefix},
               {"empty sname", empty_sname},
               {"hlen 16", long_hlen},
               {"op 2", a_reply},
               {"another MAC", other_mac},
               {"htype 6", other_htype},
               {"sname not terminated in its field", unterminated}};
  for (const auto& c : cases)
    EXPECT_FALSE(is_boot_loader_request(c.message, mac)) << c.name;
}

TEST(Bootp, TheReplyIsTheRequestTurnedAroundInPlace) {
  const Message original = request("tiva");
  Message reply = original;
  make_reply(reply, Ipv4Address{192, 168, 1, 200}, Ipv4Address{192, 168, 1, 1});
  EXPECT_EQ(reply[op], 2);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + yiaddr, reply.begin() + yiaddr + 4),
            (std::vector<std::uint8_t>{192, 168, 1, 200}));
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + siaddr, reply.begin() + siaddr + 4),
            (std::vector<std::uint8_t>{192, 168, 1, 1}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + file)), "firmware.bin");
  EXPECT_EQ(reply[file + 12], 0);
  // Everything else as received: htype, hlen, xid, chaddr, sname, the rest of file, vend.
  for (std::size_t i = 1; i < message_size; ++i) {
    // The addresses take eight adjacent bytes from yiaddr; the file name takes 13, twelve
    // characters and the terminator. Byte 0 is op, checked above, so the loop starts at 1.
    const bool written = (i >= yiaddr && i < siaddr + 4) || (i >= file && i < file + 13);
    if (!written) {
      EXPECT_EQ(reply[i], original[i]) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace vexa::netboot::bootp
