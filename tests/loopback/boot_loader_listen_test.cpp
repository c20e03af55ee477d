// Listening on the BOOTP port: boot loaders' requests sent from a device address on loopback are
// listed and none is answered; the stop request ends the listening; the doctor names what it
// heard. Each case has a block and a port of its own.

#include "netboot/listen_for_boot_loaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "commands/network_doctor.h"
#include "platform/host_addresses.h"
#include "platform/readiness.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_network.h"

namespace vexa::netboot {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::Suite;
using testing::test_net;
using testing::TestNet;

// Above the ports the other loopback tests use, so no other test's socket shares them.
std::uint16_t listen_port(unsigned index) {
  return static_cast<std::uint16_t>(24190 + index);
}

std::vector<std::uint8_t> request(const MacAddress& mac, const char* server_name) {
  std::vector<std::uint8_t> bytes(bootp::message_size, 0);
  bytes[bootp::op] = bootp::boot_request;
  bytes[bootp::htype] = bootp::ethernet;
  bytes[bootp::hlen] = bootp::ethernet_address_length;
  std::memcpy(bytes.data() + bootp::chaddr, mac.data(), mac.size());
  std::memcpy(bytes.data() + bootp::sname, server_name, std::strlen(server_name));
  return bytes;
}

// A socket of the device's address, as the boot loader's would be.
UdpSocket device_socket(const TestNet& net) {
  std::error_code error;
  UdpSocket socket = UdpSocket::open(error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(socket.bind({net.device(), 0})) << "bind the device's address";
  return socket;
}

// Sends the datagrams and waits (bounded) until the first has arrived; loopback delivers them
// in order.
void send_all(UdpSocket& from, UdpSocket& to, std::uint16_t port, const TestNet& net,
              const std::vector<std::vector<std::uint8_t>>& datagrams) {
  for (const auto& bytes : datagrams)
    EXPECT_EQ(from.send_to(bytes, {net.host(), port}).sent, bytes.size());
  EXPECT_TRUE(wait_readable({&to}, 5000ms).is_ready(0));
}

TEST(BootLoaderListen, ListsTheRequestsOnItsPortAndAnswersNone) {
  const TestNet net = test_net(Suite::boot_loader_listen, 0);
  const std::uint16_t port = listen_port(0);
  std::error_code error;
  UdpSocket listening = open_boot_loader_socket(port, false, error);
  ASSERT_FALSE(error) << error.message();
  UdpSocket device = device_socket(net);
  const MacAddress other{0x02, 0x00, 0x00, 0x00, 0x01, net.block};
  std::vector<std::uint8_t> dhcp = request(net.mac(), "");
  send_all(device, listening, port, net,
           {request(net.mac(), "stellaris"), dhcp, request(other, "tiva"),
            request(net.mac(), "stellaris")});

  // The time is up at once: what waits in the socket is still read, and nothing more is waited
  // for.
  FakeClock clock;
  const BootLoaderListenResult heard = listen_on(listening, 0, 0s, clock, nullptr);
  EXPECT_FALSE(heard.error);
  EXPECT_FALSE(heard.stopped);
  ASSERT_EQ(heard.boot_loaders.size(), 2u);
  EXPECT_EQ(heard.boot_loaders[0].mac, net.mac());
  EXPECT_EQ(heard.boot_loaders[0].requests, 2u);
  EXPECT_EQ(heard.boot_loaders[0].server_name, "stellaris");
  EXPECT_EQ(heard.boot_loaders[0].address, net.device());
  EXPECT_EQ(heard.boot_loaders[1].mac, other);
  EXPECT_EQ(heard.boot_loaders[1].requests, 1u);
  EXPECT_EQ(heard.boot_loaders[1].server_name, "tiva");
  // Nothing came back to the boot loader's socket.
  EXPECT_TRUE(wait_readable({&device}, 0ms).timed_out());
}

TEST(BootLoaderListen, CountsOnlyWhatArrivesOnTheLocalAddressesInterface) {
  const TestNet net = test_net(Suite::boot_loader_listen, 1);
  const std::uint16_t port = listen_port(1);
  const std::optional<HostAddress> loopback = interface_holding(net.host());
  ASSERT_TRUE(loopback);
  std::error_code error;
  UdpSocket listening = open_boot_loader_socket(port, true, error);
  ASSERT_FALSE(error) << error.message();
  UdpSocket device = device_socket(net);
  FakeClock clock;

  send_all(device, listening, port, net, {request(net.mac(), "stellaris")});
  const BootLoaderListenResult elsewhere =
      listen_on(listening, loopback->interface_index + 1000, 0s, clock, nullptr);
  EXPECT_TRUE(elsewhere.boot_loaders.empty());

  send_all(device, listening, port, net, {request(net.mac(), "stellaris")});
  const BootLoaderListenResult here =
      listen_on(listening, loopback->interface_index, 0s, clock, nullptr);
  ASSERT_EQ(here.boot_loaders.size(), 1u);
  EXPECT_EQ(here.boot_loaders[0].mac, net.mac());
}

TEST(BootLoaderListen, EndsOnTheStopRequestAndTellsAnAddressNoInterfaceHolds) {
  const TestNet net = test_net(Suite::boot_loader_listen, 2);
  StopRequest stop;
  stop.raise();
  BootLoaderListening listening;
  listening.local = net.host();
  listening.bootp_port = listen_port(2);
  listening.wait = 1h;  // the stop request, raised already, ends it
  const BootLoaderListenResult stopped = listen_for_boot_loaders(listening, system_clock(), &stop);
  EXPECT_FALSE(stopped.error) << stopped.error.message();
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.boot_loaders.empty());

  listening.local = Ipv4Address{192, 0, 2, 1};  // documentation's network: on no interface
  const BootLoaderListenResult nowhere = listen_for_boot_loaders(listening, system_clock(), &stop);
  EXPECT_EQ(nowhere.error, std::make_error_code(std::errc::address_not_available));
}

TEST(BootLoaderListen, TheDoctorListensOnlyWhenTheDeviceIsSilent) {
  const TestNet net = test_net(Suite::boot_loader_listen, 3);
  commands::DoctorRequest request;
  request.local = net.host();
  request.device = net.device();
  request.mac = MacAddress{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  request.ports = {24194, 24195, 24196};
  request.link_port = 24197;
  request.boot_loader_wait = 10ms;
  bool answers = false;
  std::vector<std::chrono::milliseconds> listened;
  request.device_answers = [&answers] { return answers; };
  request.listen_for_boot_loaders = [&listened](std::chrono::milliseconds wait) {
    listened.push_back(wait);
    BootLoaderListenResult heard;
    heard.boot_loaders.push_back(
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, "stellaris", {}, 3, {}, {}});
    return heard;
  };

  const std::vector<commands::Check> silent = commands::run_doctor(request);
  ASSERT_FALSE(silent.empty());
  EXPECT_EQ(silent.back().name, "device");
  EXPECT_EQ(silent.back().verdict, commands::Verdict::fail);
  EXPECT_EQ(silent.back().detail,
            "no answer on UDP port 24197, but a boot loader with MAC 12-34-56-78-9A-BC is asking "
            "for its image");
  EXPECT_EQ(silent.back().fix, "vexa-update-cli recover --mac 12-34-56-78-9A-BC");
  EXPECT_EQ(listened, std::vector<std::chrono::milliseconds>{10ms});

  answers = true;
  const std::vector<commands::Check> answered = commands::run_doctor(request);
  EXPECT_EQ(answered.back().verdict, commands::Verdict::ok);
  EXPECT_EQ(listened.size(), 1u);  // not listened again
}

}  // namespace
}  // namespace vexa::netboot
