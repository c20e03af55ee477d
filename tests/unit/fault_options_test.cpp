#include "sim/fault_options.h"

#include <gtest/gtest.h>

namespace vexa::sim {
namespace {

TEST(FaultOptions, ReadRefusalsAndSilences) {
  const auto refusal = parse_refusal("1:data:4:3");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->board, 1u);
  EXPECT_EQ(refusal->command, LinkCommand::data);
  EXPECT_EQ(refusal->chunk, 4u);
  EXPECT_EQ(refusal->refusal, 3);

  const auto size = parse_refusal("*:size:0x1F");
  ASSERT_TRUE(size);
  EXPECT_FALSE(size->board);
  EXPECT_EQ(size->refusal, 0x1F);

  const auto silence = parse_silence("0:data:5");
  ASSERT_TRUE(silence);
  EXPECT_EQ(silence->chunk, 5u);
  EXPECT_FALSE(silence->refusal);

  for (const char* bad : {"", "4:start:1", "0:start:2:1", "0:data:0:1", "0:bogus:1", "0:size:256",
                          "0:size", "x:size:1"}) {
    EXPECT_FALSE(parse_refusal(bad)) << bad;
  }
  for (const char* bad : {"", "0", "0:reset:2", "0:data:1:2", "*:data:x"}) {
    EXPECT_FALSE(parse_silence(bad)) << bad;
  }
}

TEST(FaultOptions, ReadMacAddresses) {
  EXPECT_EQ(parse_mac("12-34-56-78-9A-BC"),
            (netboot::MacAddress{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
  EXPECT_EQ(parse_mac("00:1a:b6:00:00:01"),
            (netboot::MacAddress{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01}));
  for (const char* bad :
       {"", "12-34-56-78-9A", "12-34-56-78-9A-BC-DE", "12_34_56_78_9A_BC", "1G-34-56-78-9A-BC"}) {
    EXPECT_FALSE(parse_mac(bad)) << bad;
  }
}

}  // namespace
}  // namespace vexa::sim
