#pragma once
// The three sockets a boot run listens and triggers on. They are opened before anything is sent,
// so the boot loader's first request cannot arrive before the server can take it, and they may
// be opened long before the run (by the pre-flight, before the first channel board) and handed
// to it, so that a port found free cannot be lost in between.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "netboot/boot_result.h"
#include "netboot/boot_trigger.h"
#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "platform/ipv4_address.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {

struct BootPorts {
  std::uint16_t bootp = bootp::server_port;
  std::uint16_t tftp = tftp::server_port;
  std::uint16_t trigger = trigger_port;
};

struct BootSockets {
  // Port 67 of the wildcard address, with packet info: the boot loader asks by limited
  // broadcast, which a socket bound to a unicast address never sees on Linux. Only what arrives
  // on `interface_index` is taken.
  UdpSocket bootp;
  UdpSocket tftp_listen;    // port 69 of the local address
  UdpSocket trigger;        // not bound; broadcast on
  int interface_index = 0;  // the interface that holds the local address
};

// Why the sockets could not be opened: the run's result (2, 3 or 4), the socket's role and
// port, and the system's error (none when no interface holds the local address).
struct BootSocketsFailure {
  BootResult result = BootResult::bootp_socket;
  std::string role;  // "BOOTP", "TFTP" or "trigger"
  std::uint16_t port = 0;
  std::error_code error;
};

std::optional<BootSockets> open_boot_sockets(Ipv4Address local, const BootPorts& ports,
                                             BootSocketsFailure& failure);

// The failure in plain words, with what fixes it: "no interface of this host holds
// 192.168.1.7", "UDP port 67 needs root or CAP_NET_BIND_SERVICE ...", "UDP port 69 is held by
// another program (in.tftpd, pid 812)".
std::string describe(const BootSocketsFailure& failure, Ipv4Address local);

// The same as a check line shows it, what was found apart from what fixes it:
//   found "UDP port 67 (BOOTP) needs root or CAP_NET_BIND_SERVICE",
//   fix   "run as root, or grant it with: sudo setcap cap_net_bind_service=+ep /usr/bin/..."
//   found "UDP port 69 (TFTP) is held by another program (in.tftpd, pid 812)",
//   fix   "stop in.tftpd (pid 812) while the device is updated"
struct BootSocketsFinding {
  std::string found;
  std::string fix;
};
BootSocketsFinding finding(const BootSocketsFailure& failure, Ipv4Address local);

}  // namespace vexa::netboot
