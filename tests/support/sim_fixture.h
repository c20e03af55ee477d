#pragma once
// The simulated device of a loopback test, on the test's own block (see test_network.h): its
// address, its MAC and the test ports, for the command link and the boot loader alike. A test
// sets the faults it wants on the options, then makes the device:
//
//   const TestNet net = test_net(Suite::boot_server, 4);
//   sim::SimOptions options = sim_options(net);
//   options.boot_faults.lose_data_block = 3;
//   sim::SimDevice sim(options);
//   ASSERT_FALSE(sim.start());
//
// The host side of the same test talks to net.device() from net.host(), with boot_server_ports()
// for its boot server.

#include "link/command_frame.h"
#include "netboot/boot_server.h"
#include "sim/sim_device.h"
#include "tests/support/test_network.h"

namespace vexa::testing {

inline sim::SimOptions sim_options(const TestNet& net) {
  sim::SimOptions options;
  options.device_ip = net.device();
  options.mac = net.mac();
  options.link_port = test_port(link::device_port);
  options.boot_ports.trigger = test_port(netboot::trigger_port);
  options.boot_ports.bootp_server = test_port(netboot::bootp::server_port);
  options.boot_ports.bootp_client = test_port(netboot::bootp::client_port);
  options.boot_ports.tftp = test_port(netboot::tftp::server_port);
  return options;
}

// The ports of the host's boot server that match sim_options().
inline netboot::BootPorts boot_server_ports() {
  netboot::BootPorts ports;
  ports.bootp = test_port(netboot::bootp::server_port);
  ports.tftp = test_port(netboot::tftp::server_port);
  ports.trigger = test_port(netboot::trigger_port);
  return ports;
}

}  // namespace vexa::testing
