/*
 * Broadcasts the IP reset packet for one MAC from the host's IPv4 addresses and shows the outcome
 * in a box. run_reset_ip checks the MAC, starts the socket library and lists the addresses;
 * broadcast_ip_reset then opens one socket per address and counts the complete sends, and that
 * count picks the box.
 */
#include "commands/reset_ip_command.h"

#include <string>

#include "commands/mac_check.h"
#include "netboot/boot_trigger.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::commands {

unsigned broadcast_ip_reset(const MacAddress& mac, const std::vector<HostAddress>& addresses,
                            std::uint16_t port, const LogSink& log) {
  const netboot::MagicPacket packet = netboot::magic_packet(netboot::ip_reset_preamble, mac);
  const auto say = [&](const std::string& line) {
    if (log) log("reset: " + line + "\n");
  };
  unsigned sent = 0;
  for (const HostAddress& host : addresses) {
    if (host.address == Ipv4Address::any() || host.address == Ipv4Address::loopback()) continue;
    std::error_code error;
    UdpSocket socket = UdpSocket::open(error);
    // Each step runs only if those before it succeeded, so `error` keeps the first failure for the
    // log. Binding to the host's address fixes the address the packet is sent from.
    if (!error) error = socket.bind({host.address, port});
    if (!error) error = socket.set_blocking(true);
    // Sockets refuse to send to the broadcast address until this option is on.
    if (!error) error = socket.set_broadcast(true);
    if (error) {
      say("passed over " + host.address.to_string() + ": " + error.message());
      continue;
    }
    const SendResult result = socket.send_to(packet, {Ipv4Address::limited_broadcast(), port});
    // A short send does not count, as the device needs the whole packet.
    if (!result.error && result.sent == packet.size()) {
      ++sent;
      say("sent from " + host.address.to_string() + ":" + std::to_string(port));
    } else {
      say("send from " + host.address.to_string() + " failed: " + result.error.message());
    }
  }
  return sent;
}

unsigned run_reset_ip(const MacAddress& mac, CommandEvents& events,
                      const ResetIpSettings& settings) {
  mac_check(mac, events);
  unsigned sent = 0;
  // The library object lives to the end of this block, so it covers every socket the broadcast
  // opens. If it cannot start, or the addresses cannot be listed, `sent` stays 0 and the warning
  // is shown.
  if (const std::optional<SocketLibrary> library = SocketLibrary::start()) {
    std::error_code error;
    const std::vector<HostAddress> addresses = settings.host_addresses(error);
    if (!error) sent = broadcast_ip_reset(mac, addresses, settings.port, settings.log);
  }
  if (sent > 0) {
    events.box({"Reset", "IP Reset Packet sent!", MessageIcon::information});
  } else {
    events.box({"Reset", "IP Reset Packet not sent: no network interface could send it.",
                MessageIcon::warning});
  }
  return sent;
}

}  // namespace vexa::commands
