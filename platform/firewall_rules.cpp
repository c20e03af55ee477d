/*
 * Judges from nft's JSON listing whether the host's rules let the boot datagrams in. The chains
 * that incoming IPv4 traffic meets are collected with their rules, and each datagram is followed
 * through each chain separately. What stops it, or might, is noted in the report under the rule or
 * chain concerned, and the verdict is drawn from those notes at the end. A rule that cannot be
 * read with certainty is carried along as a doubt and matters only if it could have changed the
 * outcome.
 */
#include "platform/firewall_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/nft_listing.h"
#include "platform/nft_rule_reading.h"

namespace vexa {
namespace {

using nlohmann::json;

// A missing key or a value that is not a string reads as empty, so callers can compare the result
// without checking the entry's shape first.
std::string text_at(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A base chain an IPv4 datagram for this host passes through: a filter chain on the prerouting
// or input hook of an ip or inet table. Its rules are kept in the order nft lists them, which is
// the order they are evaluated in.
struct EntryChain {
  std::string family;
  std::string table;
  std::string name;
  bool drops_by_default = false;
  // These point into the parsed document, which must outlive the chain and stay unchanged.
  std::vector<const json*> rules;

  std::string title() const { return family + " " + table + " " + name; }
};

bool is_entry_chain(const json& chain) {
  const std::string family = text_at(chain, "family");
  const std::string hook = text_at(chain, "hook");
  return (family == "ip" || family == "inet") && (hook == "input" || hook == "prerouting") &&
         text_at(chain, "type") == "filter";
}

// Chains are gathered in a first pass and rules attached in a second, so a rule finds its chain
// wherever the two stand in the listing. Rules of other chains are left out.
std::vector<EntryChain> entry_chains(const json& entries) {
  std::vector<EntryChain> chains;
  for (const json& entry : entries) {
    const auto chain = entry.is_object() ? entry.find("chain") : entry.end();
    if (!entry.is_object() || chain == entry.end() || !chain->is_object()) continue;
    if (!is_entry_chain(*chain)) continue;
    chains.push_back({text_at(*chain, "family"),
                      text_at(*chain, "table"),
                      text_at(*chain, "name"),
                      text_at(*chain, "policy") == "drop",
                      {}});
  }
  for (const json& entry : entries) {
    const auto rule = entry.is_object() ? entry.find("rule") : entry.end();
    if (!entry.is_object() || rule == entry.end() || !rule->is_object()) continue;
    for (EntryChain& chain : chains) {
      if (text_at(*rule, "family") == chain.family && text_at(*rule, "table") == chain.table &&
          text_at(*rule, "chain") == chain.name) {
        chain.rules.push_back(&*rule);
      }
    }
  }
  return chains;
}

// The handle tells apart rules of one chain; without it note() would merge their findings, as it
// goes by this title.
std::string rule_title(const EntryChain& chain, const json& rule) {
  std::string title = chain.title();
  if (const auto handle = rule.find("handle");
      handle != rule.end() && handle->is_number_integer()) {
    title += " (handle " + std::to_string(handle->get<std::int64_t>()) + ")";
  }
  return title;
}

struct Unsure {
  std::string where;
  std::string unread;
};

// Where one datagram ends in one chain.
struct ChainOutcome {
  enum class Kind { accepted, dropped_by_rule, dropped_by_policy, unsure } kind;
  std::string dropping_rule;
  std::vector<Unsure> unsure;  // the rules that may have decided otherwise
};

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : std::string(separator)) + part;
  }
  return text;
}

// Walks the rules in order until one certainly decides, keeping the doubtful ones passed on the
// way. A doubt counts only against the opposite ending: a possible drop followed by a certain
// accept is unsure, while a possible accept before that same accept changes nothing.
ChainOutcome follow(const EntryChain& chain, const nft::Datagram& datagram) {
  using Kind = ChainOutcome::Kind;
  std::vector<Unsure> may_accept;
  std::vector<Unsure> may_drop;
  for (const json* rule : chain.rules) {
    const nft::RuleReading reading = nft::read_rule(rule->value("expr", json()), datagram);
    // A rule that does not match, or matches without deciding, leaves the datagram to the next
    // rule.
    if (reading.applies == nft::Truth::no || reading.decision == nft::Decision::none) continue;
    const bool certain =
        reading.applies == nft::Truth::yes && reading.decision != nft::Decision::unknown;
    if (!certain) {
      const Unsure unsure{rule_title(chain, *rule), joined(reading.unread, "; ")};
      // An unknown decision passes both tests and lands in both lists, since it could go either
      // way.
      if (reading.decision != nft::Decision::drop) may_accept.push_back(unsure);
      if (reading.decision != nft::Decision::accept) may_drop.push_back(unsure);
      continue;
    }
    if (reading.decision == nft::Decision::accept) {
      return may_drop.empty() ? ChainOutcome{Kind::accepted, "", {}}
                              : ChainOutcome{Kind::unsure, "", may_drop};
    }
    return may_accept.empty() ? ChainOutcome{Kind::dropped_by_rule, rule_title(chain, *rule), {}}
                              : ChainOutcome{Kind::unsure, "", may_accept};
  }
  // No rule decided for certain, so the chain's policy acts like a last rule that matches
  // everything, weighed against the doubts in the same way.
  if (chain.drops_by_default) {
    return may_accept.empty() ? ChainOutcome{Kind::dropped_by_policy, "", {}}
                              : ChainOutcome{Kind::unsure, "", may_accept};
  }
  return may_drop.empty() ? ChainOutcome{Kind::accepted, "", {}}
                          : ChainOutcome{Kind::unsure, "", may_drop};
}

// Keeps one finding per place and lists each datagram in it once. The unread text is the one given
// when the finding was first made; later calls for that place do not change it.
void note(std::vector<FirewallFinding>& findings, const std::string& where,
          const std::string& datagram, const std::string& unread = "") {
  auto found = std::find_if(findings.begin(), findings.end(),
                            [&](const FirewallFinding& finding) { return finding.where == where; });
  if (found == findings.end()) {
    findings.push_back({where, {}, unread});
    // push_back may move the elements and leaves the old end iterator invalid, so the new finding
    // is looked up afresh.
    found = std::prev(findings.end());
  }
  if (std::find(found->datagrams.begin(), found->datagrams.end(), datagram) ==
      found->datagrams.end()) {
    found->datagrams.push_back(datagram);
  }
}

}  // namespace

FirewallReport read_nft_ruleset(std::string_view text, const BootTraffic& traffic) {
  FirewallReport report;
  // With exceptions switched off, malformed text gives a discarded value, which is not an object
  // and so ends in the reason below.
  const json document = json::parse(text, nullptr, false);
  const auto entries = document.is_object() ? document.find("nftables") : document.end();
  if (!document.is_object() || entries == document.end() || !entries->is_array()) {
    report.not_checked_reason = "nft printed no rule set this program can read";
    return report;
  }
  // Every chain must let a datagram in: an accept ends only the chain it is in, while a drop
  // anywhere is final.
  const std::vector<EntryChain> chains = entry_chains(*entries);
  for (const BootDatagram& boot : traffic.datagrams) {
    const nft::Datagram datagram{boot.port.first, boot.port.last, boot.opens_conversation,
                                 traffic.interface_name};
    for (const EntryChain& chain : chains) {
      const ChainOutcome outcome = follow(chain, datagram);
      switch (outcome.kind) {
        case ChainOutcome::Kind::accepted:
          break;
        case ChainOutcome::Kind::dropped_by_rule:
          note(report.dropping_rules, outcome.dropping_rule, boot.label);
          break;
        case ChainOutcome::Kind::dropped_by_policy:
          note(report.closed_chains, chain.title(), boot.label);
          break;
        case ChainOutcome::Kind::unsure:
          for (const Unsure& unsure : outcome.unsure) {
            note(report.unjudged, unsure.where, boot.label, unsure.unread);
          }
          break;
      }
    }
  }
  // One certain drop outweighs any number of doubts. With no entry chain in the listing nothing is
  // noted, and the verdict is ok.
  if (!report.dropping_rules.empty() || !report.closed_chains.empty()) {
    report.verdict = FirewallVerdict::certain_fail;
  } else if (!report.unjudged.empty()) {
    report.verdict = FirewallVerdict::uncertain;
  } else {
    report.verdict = FirewallVerdict::ok;
  }
  return report;
}

FirewallReport check_firewall(const BootTraffic& traffic) {
  FirewallReport report;
  const std::optional<std::string> listing = list_nft_ruleset(report.not_checked_reason);
  // Without a listing no rule is judged, and the report goes back with no findings.
  if (!listing) return report;
  return read_nft_ruleset(*listing, traffic);
}

}  // namespace vexa
