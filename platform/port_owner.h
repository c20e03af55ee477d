#pragma once
// Which program holds a UDP port, as far as /proc tells: the kernel's table of UDP sockets
// gives the socket's inode, and a process's open descriptors show which inodes it holds.
// Processes of other users are invisible without privilege, so the answer may be empty. Windows
// is not asked: the answer there is always empty.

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

// What follows "UDP port N (role)" when binding it was refused (EACCES, EPERM). On Linux the ports
// below 1024 need root or CAP_NET_BIND_SERVICE, and the fix names this program for setcap; on
// Windows no port needs a privilege, so another program holds it for itself.
std::string port_refusal_fix();

// The two halves of port_refusal_fix(), for a line that shows the fix apart: what the refusal
// means (" needs root or CAP_NET_BIND_SERVICE"), and what the operator does about it ("run as
// root, or grant it with: sudo setcap cap_net_bind_service=+ep /usr/bin/vexa-update-cli").
std::string port_refusal_meaning();
std::string port_refusal_remedy();

}  // namespace vexa
