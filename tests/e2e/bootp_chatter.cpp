// Plays the DHCP chatter of a busy LAN: bootp_chatter ADDRESS PORT sends a BOOTP request for a
// board nobody boots (a foreign MAC) every 200 ms, broadcast allowed, for at most 60 seconds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "netboot/bootp.h"
#include "platform/udp_socket.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  namespace bootp = vexa::netboot::bootp;
  if (argc != 3) return 64;
  const auto address = vexa::Ipv4Address::parse(argv[1]);
  if (!address) return 64;
  std::error_code error;
  vexa::UdpSocket socket = vexa::UdpSocket::open(error);
  if (!error) error = socket.set_broadcast(true);
  if (error) {
    std::fprintf(stderr, "cannot open a socket: %s\n", error.message().c_str());
    return 1;
  }
  std::vector<std::uint8_t> request(bootp::message_size, 0);
  request[bootp::op] = bootp::boot_request;
  request[bootp::htype] = bootp::ethernet;
  request[bootp::hlen] = bootp::ethernet_address_length;
  request[bootp::chaddr] = 0x0E;  // a board nobody here boots
  const vexa::Endpoint to{*address, static_cast<std::uint16_t>(std::atoi(argv[2]))};
  std::printf("chattering\n");
  std::fflush(stdout);
  for (int sent = 0; sent < 300; ++sent) {
    socket.send_to(request, to);
    std::this_thread::sleep_for(200ms);
  }
}
