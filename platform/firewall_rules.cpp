#include "platform/firewall_rules.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace vexa {
namespace {

using nlohmann::json;

bool hits(std::span<const PortRange> ports, std::int64_t first, std::int64_t last) {
  for (const PortRange& range : ports) {
    if (first <= range.last && last >= range.first) return true;
  }
  return false;
}

// The right-hand side of a port match: a number, a range, or an anonymous set of them. Named
// sets ("@name") cannot be read from the rule alone and are taken as no match.
bool right_hits(const json& right, std::span<const PortRange> ports) {
  if (right.is_number_integer()) {
    const auto port = right.get<std::int64_t>();
    return hits(ports, port, port);
  }
  if (!right.is_object()) return false;
  if (const auto range = right.find("range");
      range != right.end() && range->is_array() && range->size() == 2 &&
      (*range)[0].is_number_integer() && (*range)[1].is_number_integer()) {
    return hits(ports, (*range)[0].get<std::int64_t>(), (*range)[1].get<std::int64_t>());
  }
  if (const auto set = right.find("set"); set != right.end() && set->is_array()) {
    for (const json& element : *set) {
      if (right_hits(element, ports)) return true;
    }
  }
  return false;
}

std::string text_at(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool is_transport_port_match(const json& left) {
  const auto payload = left.find("payload");
  if (payload == left.end() || !payload->is_object()) return false;
  const std::string protocol = text_at(*payload, "protocol");
  return text_at(*payload, "field") == "dport" && (protocol == "udp" || protocol == "th");
}

bool is_udp_protocol_match(const json& left, const json& right) {
  const auto meta = left.find("meta");
  return meta != left.end() && meta->is_object() && text_at(*meta, "key") == "l4proto" &&
         right.is_string() && right.get<std::string>() == "udp";
}

std::string rule_name(const json& rule) {
  std::string name =
      text_at(rule, "family") + " " + text_at(rule, "table") + " " + text_at(rule, "chain");
  if (const auto handle = rule.find("handle");
      handle != rule.end() && handle->is_number_integer()) {
    name += " (handle " + std::to_string(handle->get<std::int64_t>()) + ")";
  }
  return name;
}

bool rule_drops(const json& rule, std::span<const PortRange> ports) {
  const auto expressions = rule.find("expr");
  if (expressions == rule.end() || !expressions->is_array()) return false;
  bool verdict_drops = false;
  bool port_hit = false;
  bool other_match = false;
  for (const json& expression : *expressions) {
    if (!expression.is_object()) continue;
    if (expression.contains("drop") || expression.contains("reject")) verdict_drops = true;
    const auto match = expression.find("match");
    if (match == expression.end() || !match->is_object()) continue;
    const json left = match->value("left", json());
    const json right = match->value("right", json());
    const std::string op = text_at(*match, "op");
    if ((op == "==" || op == "in") && is_transport_port_match(left)) {
      if (right_hits(right, ports)) {
        port_hit = true;
      } else {
        other_match = true;
      }
    } else if (!((op == "==" || op == "in") && is_udp_protocol_match(left, right))) {
      other_match = true;
    }
  }
  return verdict_drops && (port_hit || !other_match);
}

}  // namespace

FirewallReport read_nft_ruleset(std::string_view text, std::span<const PortRange> ports) {
  FirewallReport report;
  const json document = json::parse(text, nullptr, false);
  const json* entries = nullptr;
  if (document.is_object()) {
    if (const auto found = document.find("nftables"); found != document.end() && found->is_array())
      entries = &*found;
  }
  if (entries == nullptr) {
    report.not_checked_reason = "nft printed no rule set this program can read";
    return report;
  }
  report.checked = true;
  for (const json& entry : *entries) {
    if (!entry.is_object()) continue;
    if (const auto chain = entry.find("chain"); chain != entry.end() && chain->is_object()) {
      if (chain->contains("hook") && text_at(*chain, "policy") == "drop") {
        report.dropping_chains.push_back(text_at(*chain, "family") + " " +
                                         text_at(*chain, "table") + " " + text_at(*chain, "name"));
      }
    }
    if (const auto rule = entry.find("rule"); rule != entry.end() && rule->is_object()) {
      if (rule_drops(*rule, ports)) report.dropping_rules.push_back(rule_name(*rule));
    }
  }
  return report;
}

FirewallReport check_firewall(std::span<const PortRange> ports) {
  FirewallReport report;
#ifdef _WIN32
  // Windows Defender Firewall keeps its rules behind COM; they are not read. It asks the
  // operator the first time a program listens, and that answer is what counts.
  static_cast<void>(ports);
  report.not_checked_reason = "the Windows firewall is not read; allow this program when it asks";
  return report;
#else
  constexpr std::array<const char*, 3> places = {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"};
  const char* nft = nullptr;
  for (const char* place : places) {
    if (::access(place, X_OK) == 0) {
      nft = place;
      break;
    }
  }
  if (nft == nullptr) {
    report.not_checked_reason = "nft is not installed";
    return report;
  }
  // A fixed command line: nothing from outside reaches the shell.
  const std::string command = std::string(nft) + " -j list ruleset 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) {
    report.not_checked_reason = "nft could not be started";
    return report;
  }
  std::string text;
  std::array<char, 4096> chunk{};
  constexpr std::size_t most = 64 * 1024 * 1024;
  for (std::size_t got;
       text.size() < most && (got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0;) {
    text.append(chunk.data(), got);
  }
  if (text.empty()) {
    report.not_checked_reason = "nft could not read the rules (reading them needs root)";
    return report;
  }
  return read_nft_ruleset(text, ports);
#endif
}

}  // namespace vexa
