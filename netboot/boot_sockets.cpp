/*
 * Opens the sockets of a boot run and turns a failure into words. The interface lookup comes
 * first, then BOOTP, TFTP and trigger, and the first failure ends the opening with its cause
 * recorded. An empty error code in that record means no interface holds the local address, so
 * describe() and finding() test for it before they look at the error's value.
 */
#include "netboot/boot_sockets.h"

#include <cerrno>

#include "platform/host_addresses.h"
#include "platform/port_owner.h"

namespace vexa::netboot {
namespace {

std::error_code open_socket(UdpSocket& socket, std::optional<Endpoint> bind_to, bool broadcast) {
  std::error_code error;
  socket = UdpSocket::open(error);
  if (!error) error = socket.set_broadcast(broadcast);
  // Several boot servers may share the BOOTP port on one host (each takes its own board's
  // requests by MAC and interface).
  if (!error && bind_to && bind_to->address == Ipv4Address::any()) {
    // Has to precede bind, where the system checks it. The TFTP socket binds to a unicast address
    // and so goes without: a second server there gets EADDRINUSE.
    error = socket.set_reuse_address(true);
  }
  if (!error && bind_to) error = socket.bind(*bind_to);
  if (error) socket.close();
  return error;
}

}  // namespace

std::optional<BootSockets> open_boot_sockets(Ipv4Address local, const BootPorts& ports,
                                             BootSocketsFailure& failure) {
  BootSockets sockets;
  const std::optional<HostAddress> holder = interface_holding(local);
  if (!holder) {
    failure = {BootResult::bootp_socket, "BOOTP", ports.bootp, {}};
    return std::nullopt;
  }
  sockets.interface_index = holder->interface_index;
  // Broadcast must be allowed because replies go to the limited broadcast address, which the
  // system refuses on a socket without that option.
  std::error_code error =
      open_socket(sockets.bootp, Endpoint{Ipv4Address::any(), ports.bootp}, true);
  if (!error) error = sockets.bootp.enable_packet_info();
  if (error) {
    failure = {BootResult::bootp_socket, "BOOTP", ports.bootp, error};
    return std::nullopt;
  }
  error = open_socket(sockets.tftp_listen, Endpoint{local, ports.tftp}, false);
  if (error) {
    failure = {BootResult::tftp_socket, "TFTP", ports.tftp, error};
    return std::nullopt;
  }
  error = open_socket(sockets.trigger, std::nullopt, true);
  if (error) {
    // Port 0 stands for no fixed port; describe() then leaves the port out of its sentence.
    failure = {BootResult::trigger_socket, "trigger", 0, error};
    return std::nullopt;
  }
  return sockets;
}

std::string describe(const BootSocketsFailure& failure, Ipv4Address local) {
  if (!failure.error) return "no interface of this host holds the address " + local.to_string();
  const std::string port = "UDP port " + std::to_string(failure.port) + " (" + failure.role + ")";
  switch (failure.error.value()) {
    case EACCES:
    case EPERM:
      return port + port_refusal_fix();
    case EADDRINUSE: {
      const std::string owner = describe_udp_port_owner(failure.port);
      return port + " is held by another program" + (owner.empty() ? "" : " (" + owner + ")");
    }
    case EADDRNOTAVAIL:
      // The address can leave the host between the interface lookup and the bind, hence the same
      // words as for a failed lookup.
      return "no interface of this host holds the address " + local.to_string();
    default:
      break;
  }
  return "cannot open the " + failure.role + " socket" +
         (failure.port != 0 ? " on " + port : std::string()) + ": " + failure.error.message();
}

BootSocketsFinding finding(const BootSocketsFailure& failure, Ipv4Address local) {
  const std::string port = "UDP port " + std::to_string(failure.port) + " (" + failure.role + ")";
  const std::string found = describe(failure, local);
  if (!failure.error || failure.error.value() == EADDRNOTAVAIL) {
    return {found, "use an address this host holds on the device's network"};
  }
  switch (failure.error.value()) {
    case EACCES:
    case EPERM:
      // Built from `port`, not `found`: describe() has already joined the fix to that sentence,
      // and here the two stand apart.
      return {port + port_refusal_meaning(), port_refusal_remedy()};
    case EADDRINUSE: {
      // Looked up again after describe() did so, and the owner may be gone by now; the advice then
      // names no program.
      const std::optional<PortOwner> owner = udp_port_owner(failure.port);
      if (!owner) {
        return {found,
                "stop the other BOOTP, DHCP or TFTP server on this host while the device "
                "is updated"};
      }
      return {found, "stop " + owner->program + " (pid " + std::to_string(owner->pid) +
                         ") while the device is updated"};
    }
    default:
      break;
  }
  return {found, "free " + port + " on " + local.to_string() + " for the update"};
}

}  // namespace vexa::netboot
