/*
 * Describes the UDP traffic a network boot needs this host to accept and puts the verdict on it
 * into words. boot_traffic lists the ports with their labels, the firewall reader carried by the
 * request judges them, and firewall_check turns the resulting report into one check line. The
 * labels serve twice: the operator reads them, and they tell which findings concern the BOOTP
 * request.
 */
#include "commands/firewall_check.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "netboot/tftp.h"

namespace vexa::commands {
namespace {

// The label is also a key that preflight_firewall_check rebuilds for its search, so its wording
// should be changed only here. Port 69 with the role TFTP gives "UDP 69 (TFTP)" and the one-port
// range 69 to 69.
BootDatagram datagram(std::uint16_t port, const char* role, bool opens_conversation) {
  return {"UDP " + std::to_string(port) + " (" + role + ")", {port, port}, opens_conversation};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    // The separator is added only once there is text before it, so an empty list gives an empty
    // string and a single part stands alone.
    text += (text.empty() ? "" : std::string(separator)) + part;
  }
  return text;
}

// "inet f input (handle 3) drops UDP 69 (TFTP); inet f input (handle 4) drops ..."
std::string dropped(const std::vector<FirewallFinding>& findings) {
  std::vector<std::string> parts;
  for (const FirewallFinding& finding : findings) {
    parts.push_back(finding.where + " drops " + joined(finding.datagrams, ", "));
  }
  return joined(parts, "; ");
}

std::string unjudged(const std::vector<FirewallFinding>& findings) {
  std::vector<std::string> parts;
  for (const FirewallFinding& finding : findings) {
    parts.push_back(finding.where + ": " + finding.unread);
  }
  return joined(parts, "; ");
}

// These port numbers are literal text, not taken from the traffic that was judged, so a change to
// the protocol's ports has to be repeated here.
constexpr const char* what_to_let_in =
    "UDP 67 and 69 from the device's network, and the answers to what this host sends (ct state "
    "established,related, or UDP 9, 10, 68 and 32768-40959)";

}  // namespace

BootTraffic boot_traffic(const netboot::BootPorts& ports, std::uint16_t link_port,
                         std::string interface_name) {
  BootTraffic traffic;
  traffic.interface_name = std::move(interface_name);
  traffic.datagrams = {
      datagram(ports.bootp, "BOOTP", true),
      datagram(ports.tftp, "TFTP", true),
      datagram(netboot::bootp::client_port, "BOOTP client", false),
      {"UDP " + std::to_string(netboot::tftp::data_port_base) + "-" +
           std::to_string(netboot::tftp::data_port_base + netboot::tftp::data_port_mask) +
           " (TFTP data)",
       {netboot::tftp::data_port_base,
        static_cast<std::uint16_t>(netboot::tftp::data_port_base + netboot::tftp::data_port_mask)},
       false},
      datagram(ports.trigger, "boot trigger", false),
      datagram(link_port, "command link", false),
  };
  return traffic;
}

Check firewall_check(const FirewallReport& report) {
  switch (report.verdict) {
    case FirewallVerdict::not_checked:
      return {"firewall", Verdict::not_checked, report.not_checked_reason, ""};
    case FirewallVerdict::certain_fail: {
      std::vector<std::string> parts;
      // Dropping rules and closed chains can both be present; each fills its own part, and an
      // empty list adds no heading.
      if (!report.dropping_rules.empty()) {
        parts.push_back("rules that drop UDP the boot needs: " + dropped(report.dropping_rules));
      }
      if (!report.closed_chains.empty()) {
        parts.push_back("chains whose policy drops UDP the boot needs, no rule accepting it: " +
                        dropped(report.closed_chains));
      }
      return {"firewall", Verdict::fail, joined(parts, "; "),
              std::string("let in ") + what_to_let_in + " (see: sudo nft -a list ruleset)"};
    }
    case FirewallVerdict::uncertain:
      return {"firewall", Verdict::warn,
              "rules this check cannot judge, which may drop UDP the boot needs: " +
                  unjudged(report.unjudged),
              std::string("make sure they let in ") + what_to_let_in +
                  " (see: sudo nft -a list ruleset)"};
    // Leaves for the return below. With no default label, a compiler can point out a verdict added
    // later without a case.
    case FirewallVerdict::ok:
      break;
  }
  return {"firewall", Verdict::ok, "no rule drops the boot's ports", ""};
}

Check preflight_firewall_check(const PreflightRequest& request,
                               const std::optional<HostAddress>& holder,
                               std::vector<FirewallFinding>& unjudged_bootp) {
  // Without a reader nothing is judged, and unjudged_bootp stays as it was.
  if (!request.read_firewall) return {"firewall", Verdict::not_checked, "not read", ""};
  const FirewallReport report = request.read_firewall(
      boot_traffic(request.ports, request.link_port, holder ? holder->interface_name : ""));
  // Built from the same arguments as in boot_traffic, so that the two texts compare equal.
  const std::string bootp = datagram(request.ports.bootp, "BOOTP", true).label;
  // This runs whatever the verdict is, so unjudged rules are passed on even when another rule
  // certainly fails the check. Findings are appended; earlier entries in the caller's list are
  // kept.
  for (const FirewallFinding& finding : report.unjudged) {
    if (std::find(finding.datagrams.begin(), finding.datagrams.end(), bootp) !=
        finding.datagrams.end()) {
      unjudged_bootp.push_back(finding);
    }
  }
  return firewall_check(report);
}

}  // namespace vexa::commands
