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
}  // namespace vexa::netboot
