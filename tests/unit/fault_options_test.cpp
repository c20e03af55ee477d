/*
 * Checks how the simulator's faults are read from text, both single faults with colon-separated
 * fields and whole strings of flags. A single fault is parsed to an optional that stays empty when
 * the text is refused. Flag strings go through parse_faults, which fills the SimOptions it is
 * handed and returns an empty string, or a message when it refuses. Calling it twice on the same
 * options lays the second text over the first, which is how a device's own row is tested.
 */
#include "sim/fault_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sim/fault_flags.h"

namespace vexa::sim {
namespace {

TEST(FaultOptions, ReadRefusalsAndSilences) {
  // The fields are board, command, chunk and refusal code. The ASSERT must come before the
  // optional is read.
  const auto refusal = parse_refusal("1:data:4:3");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->board, 1u);
  EXPECT_EQ(refusal->command, LinkCommand::data);
  EXPECT_EQ(refusal->chunk, 4u);
  EXPECT_EQ(refusal->refusal, 3);

  // A star leaves the board empty, size has no chunk field, and the code may be hexadecimal.
  const auto size = parse_refusal("*:size:0x1F");
  ASSERT_TRUE(size);
  EXPECT_FALSE(size->board);
  EXPECT_EQ(size->refusal, 0x1F);

  // A silence has no code, so its last field is the chunk.
  const auto silence = parse_silence("0:data:5");
  ASSERT_TRUE(silence);
  EXPECT_EQ(silence->chunk, 5u);
  EXPECT_FALSE(silence->refusal);

  // Refused here are board 4, a chunk on start, chunk 0, an unknown command, code 256 (one more
  // than a byte holds), a missing code and a board that is no number.
  for (const char* bad : {"", "4:start:1", "0:start:2:1", "0:data:0:1", "0:bogus:1", "0:size:256",
                          "0:size", "x:size:1"}) {
    EXPECT_FALSE(parse_refusal(bad)) << bad;
  }
  for (const char* bad : {"", "0", "0:reset:2", "0:data:1:2", "*:data:x"}) {
    EXPECT_FALSE(parse_silence(bad)) << bad;
  }
}

// The command link's losses are written as the other faults are, on the command line and in a
// devices file's faults column, and draw from the one --seed.
TEST(FaultOptions, ReadCommandLinkLosses) {
  SimOptions options;
  ASSERT_EQ(parse_faults("--lose-link-rate 0.25 --lose-link-frame 7 --seed 9", options), "");
  // 0.25 has an exact binary form, so the doubles can be compared for equality.
  EXPECT_EQ(options.link_faults.lose_rate, 0.25);
  EXPECT_EQ(options.link_faults.lose_frame, 7u);
  EXPECT_EQ(options.link_faults.seed, 9u);
  for (const char* bad : {"--lose-link-rate 1.5", "--lose-link-rate -0.1", "--lose-link-frame 0",
                          "--lose-link-frame x"}) {
    SimOptions untouched;
    EXPECT_NE(parse_faults(bad, untouched), "") << bad;
  }
}

// A main board whose update was cut short: written as the other faults, seconds with fractions,
// and a device's own row laid over the command line's (only what the row names changes).
TEST(FaultOptions, ReadTheBootLoaderStateAndThePowerCut) {
  using std::chrono::milliseconds;
  struct Row {
    const char* command_line;
    const char* row;
    bool in_boot_loader;
    milliseconds interval;
    // 0 means that no cut was asked for; the option itself refuses 0.
    unsigned cut_block;
    milliseconds back_after;
  };
  const Row rows[] = {
      {"", "", false, milliseconds(3000), 0, milliseconds(1000)},
      {"--in-boot-loader", "", true, milliseconds(3000), 0, milliseconds(1000)},
      {"--in-boot-loader --bootp-interval 0.5", "", true, milliseconds(500), 0, milliseconds(1000)},
      {"--bootp-interval 0.25", "--power-cut-at-block 40 --power-back-after 1.5", false,
       milliseconds(250), 40, milliseconds(1500)},
      {"--in-boot-loader --power-cut-at-block 3", "--bootp-interval 2", true, milliseconds(2000), 3,
       milliseconds(1000)},
      {"--power-back-after 0", "", false, milliseconds(3000), 0, milliseconds(0)},
  };
  for (const Row& row : rows) {
    SimOptions options;
    ASSERT_EQ(parse_faults(row.command_line, options), "") << row.command_line;
    // The order matters: in the fourth case the interval of 250 ms from the command line survives,
    // and the row adds block 40 and 1500 ms.
    ASSERT_EQ(parse_faults(row.row, options), "") << row.row;
    const BoardPlan& plan = options.boot_faults.board;
    const std::string shown = std::string(row.command_line) + " | " + row.row;
    EXPECT_EQ(plan.start_in_boot_loader, row.in_boot_loader) << shown;
    EXPECT_EQ(plan.request_interval, row.interval) << shown;
    EXPECT_EQ(plan.power_cut_block, row.cut_block) << shown;
    EXPECT_EQ(plan.power_back_after, row.back_after) << shown;
  }
  // Zero is refused as an interval or a block, though the cases above accept it for
  // --power-back-after.
  for (const char* bad :
       {"--bootp-interval 0", "--bootp-interval -1", "--bootp-interval x", "--power-cut-at-block 0",
        "--power-cut-at-block x", "--power-back-after -0.5", "--in-boot-loader yes"}) {
    SimOptions untouched;
    EXPECT_NE(parse_faults(bad, untouched), "") << bad;
  }
}

}  // namespace
}  // namespace vexa::sim
