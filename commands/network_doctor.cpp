/*
 * Gathers the checks that tell whether this host can serve a device's network boot, with a remedy
 * where there is one. run_doctor() finds the interface that holds the local address, checks it,
 * borrows the pre-flight's checks and ends with the device. Port owners are looked up before the
 * pre-flight, whose sockets are released before the device is asked. A failed check does not end
 * the run; any_failed() sums up the list.
 */
#include "commands/network_doctor.h"

#include <algorithm>

#include "commands/doctor_device_check.h"
#include "commands/firewall_check.h"
#include "commands/mac_check.h"
#include "platform/host_addresses.h"
#include "platform/interface_state.h"
#include "platform/port_owner.h"

namespace vexa::commands {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : ", ") + part;
  return text;
}

Check check_link(const HostAddress& holder) {
  // An unknown state gives not_checked rather than fail, so it does not count in any_failed().
  const std::optional<InterfaceState> state = interface_state(holder.interface_name);
  if (!state) {
    return {"link", Verdict::not_checked, "the state of " + holder.interface_name + " is unknown",
            ""};
  }
  if (!state->up) {
    return {"link", Verdict::fail, holder.interface_name + " is down",
            "sudo ip link set " + holder.interface_name + " up"};
  }
  // Tested after up, as Linux gives no carrier reading for an interface that is down.
  if (state->carrier == false) {
    return {"link", Verdict::fail, holder.interface_name + " has no carrier",
            "check the cable and that the device is powered"};
  }
  return {"link", Verdict::ok, holder.interface_name + " is up (" + state->operstate + ")", ""};
}

Check check_reverse_path(const HostAddress& holder) {
  const std::optional<InterfaceState> state = interface_state(holder.interface_name);
  if (!state || !state->rp_filter) {
    return {"reverse-path filter", Verdict::not_checked, "cannot be read", ""};
  }
  // On Linux 0 is off, 1 strict and 2 loose. The kernel applies the larger of the interface's
  // value and that of "all", so a 2 wins over a strict 1.
  if (*state->rp_filter == 1) {
    return {"reverse-path filter", Verdict::warn,
            "strict on " + holder.interface_name +
                ": datagrams from a source this host would not route back through it are dropped",
            "sudo sysctl net.ipv4.conf." + holder.interface_name +
                ".rp_filter=2 net.ipv4.conf.all.rp_filter=2"};
  }
  return {"reverse-path filter", Verdict::ok, *state->rp_filter == 0 ? "off" : "loose", ""};
}

// Other programs on the boot server's ports: found before this program binds them, so it is not
// taken for one of them.
Check check_port_holders(const netboot::BootPorts& ports) {
  std::vector<std::string> held;
  for (const std::uint16_t port : {ports.bootp, ports.tftp}) {
    const std::string owner = describe_udp_port_owner(port);
    // An empty owner text means that no holder was found, so the port is left out.
    if (!owner.empty()) held.push_back("UDP port " + std::to_string(port) + " by " + owner);
  }
  if (held.empty()) return {"other servers", Verdict::ok, "no other program on the boot ports", ""};
  return {"other servers", Verdict::warn, "held: " + joined(held),
          "stop the other BOOTP, DHCP or TFTP server while the device is updated"};
}

}  // namespace

// Warnings and unchecked items do not count, and an empty list gives false.
bool any_failed(const std::vector<Check>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Check& check) { return check.verdict == Verdict::fail; });
}

std::vector<Check> run_doctor(const DoctorRequest& request) {
  std::vector<Check> checks;
  if (request.mac) {
    checks.push_back(is_invalid_mac(*request.mac)
                         ? Check{"MAC address", Verdict::warn, "all zeros or all ones",
                                 "use the MAC printed on the device"}
                         : Check{"MAC address", Verdict::ok, "", ""});
  }
  // When no interface holds the local address, the link, port and reverse-path checks are left
  // out, and the firewall is judged with an empty interface name.
  const std::optional<HostAddress> holder = interface_holding(request.local);
  if (holder) {
    checks.push_back(check_link(*holder));
    checks.push_back(check_port_holders(request.ports));
  }
  // The rules are read once: the pre-flight judges them, and its check is told below, after
  // the reverse path.
  const FirewallReport firewall = check_firewall(
      boot_traffic(request.ports, request.link_port, holder ? holder->interface_name : ""));
  PreflightRequest preflight;
  preflight.local = request.local;
  preflight.device = request.device;
  preflight.ports = request.ports;
  preflight.link_port = request.link_port;
  // Hands the pre-flight the report already read. The capture by reference holds because firewall
  // outlives the run_preflight() call.
  preflight.read_firewall = [&firewall](const BootTraffic&) { return firewall; };
  Preflight found = run_preflight(preflight);
  for (Check& check : found.checks) {
    // No image is set in the pre-flight's request, so its check of one is dropped; the firewall's
    // is added further down and would otherwise be listed twice.
    if (check.name != "main image" && check.name != "firewall") checks.push_back(std::move(check));
  }
  // Lets go of the pre-flight's sockets before the callbacks below run, so that they do not hold
  // the boot ports while boot loaders are listened for.
  found.boot_sockets.reset();
  if (holder) checks.push_back(check_reverse_path(*holder));
  checks.push_back(firewall_check(firewall));
  if (request.device_answers) {
    DeviceFindings device;
    device.device = request.device;
    device.link_port = request.link_port;
    device.mac = request.mac;
    device.bootp_port = request.ports.bootp;
    device.wait = request.boot_loader_wait;
    device.main_image = request.main_image;
    device.local = request.local;
    device.answers = request.device_answers();
    // Listening is given the whole boot_loader_wait, so it is tried only when the device did not
    // answer.
    if (!device.answers && request.listen_for_boot_loaders) {
      device.heard = request.listen_for_boot_loaders(request.boot_loader_wait);
    }
    checks.push_back(device_check(device));
  }
  return checks;
}

}  // namespace vexa::commands
