// Several simulated devices in one process, as `vexa-sim --devices` runs them, each booted by a
// boot server of its own at the same time. Every boot loader of the process listens on the one
// BOOTP client port and hears every BOOTP reply (they go to the limited broadcast address): each
// must take only the reply for its own MAC and read its own image.
//
// On loopback a directed broadcast reaches one socket only (127.0.N.255 is a local address, not
// an interface's broadcast address), so each device has a block of its own here; devices sharing
// a /24 and its trigger are the namespace test's (tests/e2e/fleet_e2e_test.sh).

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sstream>
#include <vector>

#include "netboot/boot_server.h"
#include "sim/device_table.h"
#include "sim/sim_device.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::sim {
namespace {

using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

constexpr unsigned device_count = 3;

TEST(SimDevices, EachOfSeveralInOneProcessBootsWithItsOwnImage) {
  // The devices come from a devices file, as the program reads them; the ports are the tests'.
  std::vector<TestNet> nets;
  std::ostringstream file;
  file << "name,mac,device_ip\n";
  for (unsigned i = 0; i < device_count; ++i) {
    nets.push_back(test_net(Suite::sim_devices, i));
    file << "unit" << i << "," << nets[i].mac_text() << "," << nets[i].device_text() << "\n";
  }
  std::istringstream in(file.str());
  const DeviceTable table = read_device_table(in, vexa::testing::sim_options(nets[0]));
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.devices.size(), device_count);

  std::vector<std::unique_ptr<SimDevice>> devices;
  for (const TableDevice& row : table.devices) {
    devices.push_back(std::make_unique<SimDevice>(row.options));
    ASSERT_FALSE(devices.back()->start());
  }

  // Images of different sizes and bytes, so one device taking another's shows.
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::unique_ptr<vexa::testing::TempImage>> images;
  std::vector<std::future<netboot::BootReport>> boots;
  for (unsigned i = 0; i < device_count; ++i) {
    bytes.push_back(vexa::testing::pattern(20000 + 1000 * i, 11 + i));
    images.push_back(std::make_unique<vexa::testing::TempImage>(bytes[i]));
    netboot::BootServerConfig config;
    config.mac = nets[i].mac();
    config.local = nets[i].host();
    config.device = nets[i].device();
    config.image = images[i]->path();
    config.ports = vexa::testing::boot_server_ports();
    boots.push_back(std::async(std::launch::async,
                               [config] { return netboot::run_boot_server(config, nullptr); }));
  }
  for (unsigned i = 0; i < device_count; ++i) {
    EXPECT_EQ(boots[i].get().result, netboot::BootResult::ok) << "device " << i;
  }
  for (unsigned i = 0; i < device_count; ++i) {
    const BootReport report = devices[i]->boot_report();
    EXPECT_EQ(report.triggers, 1u) << "device " << i;
    EXPECT_EQ(report.bootp_replies, 1u) << "device " << i;
    EXPECT_EQ(report.read_requests, 1u) << "device " << i;
    EXPECT_EQ(report.image, bytes[i]) << "device " << i;
  }
}

}  // namespace
}  // namespace vexa::sim
