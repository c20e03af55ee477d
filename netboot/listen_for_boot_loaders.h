#pragma once
// Listens on the BOOTP port for a while and lists the boot loaders that asked for their image
// meanwhile (boot_loader_listener.h); nothing is ever sent. A thin loop around the engine: it
// owns the socket and reads the clock.

#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

#include "netboot/boot_loader_listener.h"
#include "netboot/bootp.h"
#include "platform/clock.h"
#include "platform/ipv4_address.h"
#include "platform/stop_request.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {

struct BootLoaderListening {
  // The wildcard address hears every interface; any other address only what arrives on the
  // interface that holds it. The socket is bound to the wildcard address in both cases: the boot
  // loader asks by limited broadcast, which a socket bound to a unicast address never sees.
  Ipv4Address local = Ipv4Address::any();
  std::uint16_t bootp_port = bootp::server_port;  // the protocol's own; other values for tests
  Clock::duration wait = std::chrono::seconds(10);
};

struct BootLoaderListenResult {
  // Why nothing could be heard: the port could not be opened, or no interface holds the local
  // address (address_not_available). Whatever was heard before a failure is kept.
  std::error_code error;
  bool stopped = false;  // the stop request ended the listening early
  std::vector<AskingBootLoader> boot_loaders;
};

// Port `port` of the wildcard address, shared with other listeners and boot servers on this
// host (SO_REUSEADDR, as the boot server's BOOTP socket), broadcast on and, when
// `packet_info`, the arriving interface told with each datagram.
UdpSocket open_boot_loader_socket(std::uint16_t port, bool packet_info, std::error_code& error);

// Reads `socket` until `wait` has passed on `clock` or `stop` (may be null) is raised; only what
// arrives on `interface_index` counts unless it is 0 (the socket then needs no packet info). What
// waits in the socket when the time is up is still read, a bounded number of datagrams.
BootLoaderListenResult listen_on(UdpSocket& socket, int interface_index, Clock::duration wait,
                                 Clock& clock, const StopRequest* stop);

// Opens the socket, listens, closes it.
BootLoaderListenResult listen_for_boot_loaders(const BootLoaderListening& listening, Clock& clock,
                                               const StopRequest* stop);

}  // namespace vexa::netboot
