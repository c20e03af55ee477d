/*
 * Checks the bytes of the packet that restarts a board and the endpoint it goes to, by comparing
 * the results of two functions with values written out by hand.
 */
#include "netboot/boot_trigger.h"

#include <gtest/gtest.h>

namespace vexa::netboot {
namespace {

TEST(BootTrigger, PacketIsSixPreambleBytesThenTheMacFourTimes) {
  const MagicPacket packet =
      magic_packet(boot_trigger_preamble, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  const MagicPacket expected{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x12, 0x34, 0x56, 0x78,
                             0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34,
                             0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  EXPECT_EQ(packet, expected);

  // With an all-zero MAC only the six preamble bytes differ from zero, so the remaining 24 must
  // come out as zeros.
  MagicPacket zeros{};
  for (std::size_t i = 0; i < 6; ++i)
    zeros[i] = 0xAA;
  EXPECT_EQ(magic_packet(boot_trigger_preamble, {}), zeros);

  EXPECT_EQ(magic_packet(ip_reset_preamble, {}).front(), 0xAB);
}

TEST(BootTrigger, GoesToTheDirectedBroadcastOfTheDevicesSlash24) {
  // Only the last octet changes, to 255, so an address already ending in 255 maps to itself.
  const struct {
    Ipv4Address device;
    Ipv4Address destination;
  } cases[] = {
      {{192, 168, 1, 200}, {192, 168, 1, 255}},
      {{10, 0, 0, 5}, {10, 0, 0, 255}},  // whatever the real netmask of 10/8
      {{172, 16, 4, 255}, {172, 16, 4, 255}},
      {{0, 0, 0, 0}, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trigger_destination(c.device), (Endpoint{c.destination, 9})) << c.device.to_string();
  }
}

}  // namespace
}  // namespace vexa::netboot
