// Recover's listening mode on loopback: a boot loader that asks is listed and never answered,
// and with nobody asking the wait ends with none of its own listed. The requests come from a plain
// socket of the test, sent to the host's address on the test's own block (see test_network.h).

#include "commands/boot_loader_listen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "netboot/bootp.h"
#include "platform/readiness.h"
#include "platform/udp_socket.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_network.h"

namespace vexa::commands {
namespace {

using namespace std::chrono_literals;
using vexa::testing::Suite;
using vexa::testing::test_net;

// This file's blocks, after those of recover_command_test.cpp.
enum Block : unsigned { asked = 4, nobody = 5 };

std::vector<std::uint8_t> boot_loader_request(const MacAddress& mac) {
  std::vector<std::uint8_t> bytes(netboot::bootp::message_size, 0);
  bytes[netboot::bootp::op] = netboot::bootp::boot_request;
  bytes[netboot::bootp::htype] = netboot::bootp::ethernet;
  bytes[netboot::bootp::hlen] = netboot::bootp::ethernet_address_length;
  std::copy(mac.begin(), mac.end(), bytes.begin() + netboot::bootp::chaddr);
  const std::string_view name = "stellaris";
  std::copy(name.begin(), name.end(), bytes.begin() + netboot::bootp::sname);
  return bytes;
}

TEST(BootLoaderListen, ABootLoaderThatAsksIsListedAndNeverAnswered) {
  const auto net = test_net(Suite::recover_command, asked);
  std::error_code error;
  UdpSocket board = UdpSocket::open(error);
  ASSERT_FALSE(error);
  ASSERT_FALSE(board.bind({net.device(), 0}));
  ListenRequest request;
  request.local = net.host();
  request.wait = 60s;  // the stop below ends it first
  ListenSettings settings;
  settings.ports = vexa::testing::boot_server_ports();
  StopRequest stop;
  // Boot loaders of other tests beside this one may ask on loopback too: only this board's
  // first request ends the listening.
  unsigned heard = 0;
  settings.heard = [&](const netboot::AskingBootLoader& loader) {
    if (loader.mac != net.mac()) return;
    ++heard;
    stop.raise();
  };
  // The board asks every 50 ms, at most 400 times, until it has been heard.
  std::atomic<bool> done{false};
  std::thread asking([&] {
    const std::vector<std::uint8_t> bytes = boot_loader_request(net.mac());
    const Endpoint server{net.host(), settings.ports.bootp};
    for (int sent = 0; sent < 400 && !done && !stop.is_raised(); ++sent) {
      board.send_to(bytes, server);
      std::this_thread::sleep_for(50ms);
    }
  });
  const ListenReport report = listen_for_boot_loaders(request, settings, &stop);
  done = true;
  asking.join();
  EXPECT_TRUE(report.listened);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(heard, 1u);
  const auto board_entry = std::find_if(
      report.boot_loaders.begin(), report.boot_loaders.end(),
      [&](const netboot::AskingBootLoader& loader) { return loader.mac == net.mac(); });
  ASSERT_NE(board_entry, report.boot_loaders.end());
  EXPECT_EQ(board_entry->server_name, "stellaris");
  EXPECT_EQ(board_entry->from.address, net.device());
  // Nothing came back to the board.
  const Readiness ready = wait_readable({&board}, 0ms);
  EXPECT_FALSE(ready.is_ready(0));
}

TEST(BootLoaderListen, WithNobodyAskingTheWaitEndsWithNoneOfItsOwnListed) {
  const auto net = test_net(Suite::recover_command, nobody);
  ListenRequest request;
  request.local = net.host();
  request.wait = 300ms;
  ListenSettings settings;
  settings.ports = vexa::testing::boot_server_ports();
  const ListenReport report = listen_for_boot_loaders(request, settings, nullptr);
  EXPECT_TRUE(report.listened);
  EXPECT_FALSE(report.stopped);
  // Boot loaders of other tests running beside this one may ask on loopback meanwhile.
  for (const netboot::AskingBootLoader& loader : report.boot_loaders)
    EXPECT_NE(loader.mac, net.mac());
}

}  // namespace
}  // namespace vexa::commands
