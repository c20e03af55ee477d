// A device that did not answer the connect request gets a next step that runs as it is copied:
// the doctor's command with the run's addresses, and the MAC when the run had one.

#include "commands/no_device_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::commands::no_device_reason_test {
namespace {

constexpr MacAddress typed_board{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const Ipv4Address dead_address{192, 168, 1, 250};
const Ipv4Address this_host{192, 168, 1, 1};

TEST(NoDeviceReason, PointsToTheDoctorWithTheRunsAddresses) {
  const struct {
    const char* title;
    SilentDevice silent;
    std::vector<std::string> reasons;
  } rows[] = {
      {"connect, given no MAC",
       {dead_address, this_host, std::nullopt},
       {"nothing answered at 192.168.1.250; run `vexa-update-cli doctor --device-ip "
        "192.168.1.250 --local-ip 192.168.1.1` to check the network"}},
      {"program, with its MAC",
       {dead_address, this_host, typed_board},
       {"nothing answered at 192.168.1.250; run `vexa-update-cli doctor --mac 12-34-56-78-9A-BC "
        "--device-ip 192.168.1.250 --local-ip 192.168.1.1` to check the network"}},
      {"on loopback",
       {Ipv4Address{127, 0, 0, 61}, Ipv4Address{127, 0, 0, 1}, std::nullopt},
       {"nothing answered at 127.0.0.61; run `vexa-update-cli doctor --device-ip 127.0.0.61 "
        "--local-ip 127.0.0.1` to check the network"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(no_device_reasons(row.silent), row.reasons);
  }
}

}  // namespace
}  // namespace vexa::commands::no_device_reason_test
