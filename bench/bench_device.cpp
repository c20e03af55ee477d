// The least a device can do for the benchmarks, with none of the utility's code: it checks
// nothing and keeps nothing, so a ratio measured against it shows the utility's own cost alone.
//
//   bench_device link ADDRESS PORT
//     answers every command-link frame on ADDRESS:PORT with one byte, the complement of the
//     frame's byte 0 (the acknowledgement), until a one-byte datagram comes.
//   bench_device tftp SERVER PORT LOCAL [FILE]
//     asks SERVER:PORT for FILE (firmware.bin) by a bare read request from LOCAL, again every
//     100 ms until the first block comes, then acknowledges every block until the short one.
//     Prints "BLOCKS SECONDS", timed from the first block to the last ACK.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

sockaddr_in address_of(const char* ip, const char* port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
  if (inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
    std::fprintf(stderr, "bench_device: %s is no IPv4 address\n", ip);
    std::exit(2);
  }
  return address;
}

int bound_socket(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("bench_device: bind");
    std::exit(1);
  }
  return fd;
}

int link_device(const sockaddr_in& address) {
  const int fd = bound_socket(address);
  unsigned char frame[128];
  std::fprintf(stderr, "ready\n");
  for (;;) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t got =
        recvfrom(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got == 1) return 0;
    if (got <= 0) continue;
    const unsigned char ack = static_cast<unsigned char>(~frame[0]);
    sendto(fd, &ack, 1, 0, reinterpret_cast<const sockaddr*>(&from), from_length);
  }
}

int tftp_device(const sockaddr_in& server, const sockaddr_in& local, const std::string& file) {
  const int fd = bound_socket(local);
  std::string request("\0\1", 2);
  request += file;
  request += std::string("\0octet\0", 7);
  unsigned char data[600];
  sockaddr_in from{};
  socklen_t from_length = sizeof from;
  ssize_t got = -1;
  for (int attempt = 0; attempt < 100 && got < 4; ++attempt) {
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&server),
           sizeof server);
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) != 1) continue;
    from_length = sizeof from;
    got = recvfrom(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
  }
  if (got < 4) {
    std::fprintf(stderr, "bench_device: no first block\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  unsigned long blocks = 1;
  for (;;) {
    const unsigned char ack[4] = {0, 4, data[2], data[3]};
    sendto(fd, ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&from), from_length);
    if (got < 516) break;
    // Bounded: a server that stops sending ends the run as a failure after 5 s.
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 5000) != 1) {
      std::fprintf(stderr, "bench_device: the server fell silent\n");
      return 1;
    }
    from_length = sizeof from;
    got = recvfrom(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got >= 4) ++blocks;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%lu %.6f\n", blocks, took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "link" && argc == 4) return link_device(address_of(argv[2], argv[3]));
  if (mode == "tftp" && (argc == 5 || argc == 6)) {
    return tftp_device(address_of(argv[2], argv[3]), address_of(argv[4], "0"),
                       argc == 6 ? argv[5] : "firmware.bin");
  }
  std::fprintf(stderr, "usage: bench_device link ADDRESS PORT | tftp SERVER PORT LOCAL [FILE]\n");
  return 2;
}
