#pragma once
// Which program holds a UDP port, as far as /proc tells: the kernel's table of UDP sockets
// gives the socket's inode, and a process's open descriptors show which inodes it holds.
// Processes of other users are invisible without privilege, so the answer may be empty.

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

struct PortOwner {
  std::string program;  // the process's command name
  int pid = 0;
};

// The first process found holding a UDP socket bound to `port` (any address).
std::optional<PortOwner> udp_port_owner(std::uint16_t port);

// "in.tftpd, pid 812", or "" when nobody could be named.
std::string describe_udp_port_owner(std::uint16_t port);

}  // namespace vexa
