// Holds a UDP port until killed: udp_port_holder ADDRESS PORT. Prints "holding" once bound.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/udp_socket.h"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const auto address = vexa::Ipv4Address::parse(argv[1]);
  if (!address) return 64;
  std::error_code error;
  vexa::UdpSocket socket = vexa::UdpSocket::open(error);
  if (!error) error = socket.bind({*address, static_cast<std::uint16_t>(std::atoi(argv[2]))});
  if (error) {
    std::fprintf(stderr, "cannot bind: %s\n", error.message().c_str());
    return 1;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  for (;;)
    pause();
}
