// The host's side of the link as the boot server samples it: a pulled cable, an interface taken
// down and an address that left are told apart, an address that left is named by the interface
// that held it, and the kernel's tables are read at most once per sampling period.

#include "netboot/local_link_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::netboot {
namespace {

using namespace std::chrono_literals;

LocalLinkSample held_by(const char* name, bool up, std::optional<bool> carrier) {
  InterfaceState state;
  state.up = up;
  state.carrier = carrier;
  return {name, state};
}

TEST(LocalLinkWatch, TellsTheFaultASampleShows) {
  struct Row {
    const char* title;
    LocalLinkSample sample;
    std::optional<LocalLinkLoss> fault;
  };
  const Row rows[] = {
      {"up with a carrier", held_by("eth0", true, true), std::nullopt},
      {"up, carrier unknown", held_by("eth0", true, std::nullopt), std::nullopt},
      {"state unreadable", {"eth0", std::nullopt}, std::nullopt},
      {"cable out", held_by("eth0", true, false),
       LocalLinkLoss{LocalLinkFault::no_carrier, "eth0"}},
      {"taken down", held_by("eth0", false, std::nullopt),
       LocalLinkLoss{LocalLinkFault::interface_down, "eth0"}},
      {"address gone",
       {std::nullopt, std::nullopt},
       LocalLinkLoss{LocalLinkFault::address_gone, "was-eth0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(local_link_fault(row.sample, "was-eth0"), row.fault);
  }
}

TEST(LocalLinkWatch, SamplesOncePerPeriodAndNamesTheInterfaceAnAddressLeft) {
  std::vector<LocalLinkSample> samples{held_by("eth1", true, true), {}};
  std::size_t taken = 0;
  LocalLinkWatch watch({192, 168, 1, 1}, [&](Ipv4Address) { return samples.at(taken++); });
  const BootTime t0 = BootTime{} + 1h;
  EXPECT_FALSE(watch.look(t0));
  EXPECT_FALSE(watch.look(t0 + local_link_sample_every - 1ms));
  EXPECT_EQ(taken, 1u);
  EXPECT_EQ(watch.look(t0 + local_link_sample_every),
            (LocalLinkLoss{LocalLinkFault::address_gone, "eth1"}));
  EXPECT_EQ(taken, 2u);
}

}  // namespace
// A channel board's time-out is judged by two looks, before the board and after the time-out: a
// drop that is over by then still shows in the kernel's count of carrier losses.
TEST(LocalLinkWatch, TellsADropBetweenTwoLooksEvenWhenItIsOver) {
  const auto counted = [](const char* name, std::optional<std::uint64_t> drops,
                          bool carrier = true) {
    LocalLinkSample sample = held_by(name, true, carrier);
    sample.state->carrier_down_count = drops;
    return sample;
  };
  struct Row {
    const char* title;
    LocalLinkSample before;
    LocalLinkSample after;
    std::optional<LocalLinkLoss> loss;
  };
  const LocalLinkLoss eth0_drop{LocalLinkFault::no_carrier, "eth0"};
  const Row rows[] = {
      {"stayed up", counted("eth0", 3), counted("eth0", 3), std::nullopt},
      {"dropped and back", counted("eth0", 3), counted("eth0", 4), eth0_drop},
      {"still down", counted("eth0", 3), counted("eth0", 4, false), eth0_drop},
      {"no count kept", counted("eth0", std::nullopt), counted("eth0", std::nullopt), std::nullopt},
      {"another interface now", counted("eth0", 3), counted("eth1", 9), std::nullopt},
      {"the address left",
       counted("eth0", 3),
       {},
       LocalLinkLoss{LocalLinkFault::address_gone, "eth0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(local_link_loss_between(row.before, row.after), row.loss);
  }
}

}  // namespace vexa::netboot
