// Judging nftables' rule sets on the datagrams a network boot needs: what certainly drops them,
// what lets them in, and what cannot be judged.

#include "platform/firewall_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/firewall_check.h"

namespace vexa {
namespace {

// The boot's datagrams on the protocol's own ports, arriving on eth0.
BootTraffic traffic() {
  // The 10 is the command link's port and eth0 the arriving interface; rules on ports or iifname
  // in the cases are judged against these.
  return commands::boot_traffic(netboot::BootPorts{}, 10, "eth0");
}

// Wraps the entries in the JSON form nft prints, after a metainfo and a table entry. Those two are
// always there, so each entry that follows brings its own leading comma, and an empty string still
// gives valid JSON.
std::string ruleset(const std::string& entries) {
  return R"({"nftables":[{"metainfo":{"version":"1.0.6","json_schema_version":1}},)"
         R"({"table":{"family":"inet","name":"f","handle":1}})" +
         entries + "]}";
}

// A base chain in table f, with the policy that applies to a datagram no rule decides. The
// defaults describe the inet filter chain most cases use.
std::string chain(const std::string& name, const std::string& hook, const std::string& policy,
                  const std::string& type = "filter", const std::string& family = "inet") {
  return R"(,{"chain":{"family":")" + family + R"(","table":"f","name":")" + name +
         R"(","handle":1,"type":")" + type + R"(","hook":")" + hook + R"(","prio":0,"policy":")" +
         policy + R"("}})";
}

// The expressions are the inside of a JSON array, evaluated from left to right. Family and chain
// must repeat those given to chain(), or the rule belongs to no chain in the set.
std::string rule(int handle, const std::string& expressions, const std::string& chain = "input",
                 const std::string& family = "inet") {
  return R"(,{"rule":{"family":")" + family + R"(","table":"f","chain":")" + chain +
         R"(","handle":)" + std::to_string(handle) + R"(,"expr":[)" + expressions + "]}}";
}

// Ends in a comma, so a match cannot be the last expression of a rule: a verdict or another
// statement has to follow. The right side is raw JSON, so 67 goes in bare while an interface name
// needs its own quotes.
std::string match(const std::string& left, const std::string& right, const std::string& op = "==") {
  return R"({"match":{"op":")" + op + R"(","left":)" + left + R"(,"right":)" + right + "}},";
}

const std::string udp_dport = R"({"payload":{"protocol":"udp","field":"dport"}})";
const std::string tcp_dport = R"({"payload":{"protocol":"tcp","field":"dport"}})";
const std::string ip_saddr = R"({"payload":{"protocol":"ip","field":"saddr"}})";
const std::string l4proto = R"({"meta":{"key":"l4proto"}})";
const std::string iifname = R"({"meta":{"key":"iifname"}})";
const std::string ct_state = R"({"ct":{"key":"state"}})";
const std::string drop = R"({"drop":null})";
const std::string reject = R"({"reject":{"type":"icmpx","expr":"port-unreachable"}})";
const std::string accept = R"({"accept":null})";
// A complete expression list, verdict included, that lets in the answers to traffic this host
// began. The first datagram of a BOOTP or TFTP request is not among them.
const std::string established = match(ct_state, R"(["established","related"])", "in") + accept;
// Debian's and Fedora's example input chains begin so.
const std::string ct_vmap =
    R"({"vmap":{"key":{"ct":{"key":"state"}},"data":{"set":[["invalid",{"drop":null}],)"
    R"(["established",{"accept":null}],["related",{"accept":null}]]}}})";

// Under this policy only a rule can drop a datagram, so the finding names a rule; under
// input_drops a datagram that nothing accepts is lost to the chain itself, and the finding names
// the chain without a handle.
const std::string input_accepts = chain("input", "input", "accept");
const std::string input_drops = chain("input", "input", "drop");

TEST(FirewallRules, RuleSetsAreJudgedOnTheBootsDatagrams) {
  using enum FirewallVerdict;
  // Each case is a rule set, the verdict expected and the places the report has to name, no more
  // and no fewer.
  struct Case {
    const char* what;
    std::string entries;
    FirewallVerdict verdict;
    std::vector<std::string> named;  // the dropping rules, closed chains or rules not judged
  };
  // A rule is named by family, table, chain and handle. Handles start at 2 here because the helper
  // gives the chain handle 1.
  const std::string handle_2 = "inet f input (handle 2)";
  const std::string handle_3 = "inet f input (handle 3)";
  // A certain failure needs just one needed datagram to be lost: "everything but 69" drops port
  // 67, and accepting only 9 and 10 leaves 67 to the drop policy. Dropping 33000 alone stays
  // uncertain, since it is only one of the TFTP data ports. Output, NAT and ip6 chains do not
  // count against datagrams that arrive over IPv4. A rule that cannot be judged is named alone:
  // after the jump, the drop of port 67 is no longer certain, so handle 3 is not reported.
  const std::vector<Case> cases = {
      {"no chains", "", ok, {}},
      {"udp dport 67 drop",
       input_accepts + rule(2, match(udp_dport, "67") + drop),
       certain_fail,
       {handle_2}},
      {"udp dport 69 rejected in prerouting",
       chain("pre", "prerouting", "accept") + rule(2, match(udp_dport, "69") + reject, "pre"),
       certain_fail,
       {"inet f pre (handle 2)"}},
      {"the whole TFTP data range in a set",
       input_accepts +
           rule(2, match(udp_dport, R"({"set":[5000,{"range":[32000,41000]}]})") + drop),
       certain_fail,
       {handle_2}},
      {"the command link's port",
       input_accepts + rule(2, match(udp_dport, "10") + drop),
       certain_fail,
       {handle_2}},
      {"everything but 69",
       input_accepts + rule(2, match(udp_dport, "69", "!=") + drop),
       certain_fail,
       {handle_2}},
      {"every port under 1024",
       input_accepts + rule(2, match(udp_dport, "1024", "<") + drop),
       certain_fail,
       {handle_2}},
      {"all of UDP",
       input_accepts + rule(2, match(l4proto, R"("udp")") + drop),
       certain_fail,
       {handle_2}},
      {"everything, in an ip table",
       chain("input", "input", "accept", "filter", "ip") + rule(2, drop, "input", "ip"),
       certain_fail,
       {"ip f input (handle 2)"}},
      {"policy drop accepting only the trigger and the link",
       input_drops + rule(2, match(udp_dport, R"({"set":[9,10]})") + accept),
       certain_fail,
       {"inet f input"}},
      {"policy drop accepting answers only",
       input_drops + rule(2, established),
       certain_fail,
       {"inet f input"}},
      {"policy drop accepting BOOTP and TFTP only from loopback",
       input_drops + rule(2, established) +
           rule(3, match(iifname, R"("lo")") + match(udp_dport, R"({"set":[67,69]})") + accept),
       certain_fail,
       {"inet f input"}},
      {"policy drop accepting BOOTP, TFTP and the answers",
       input_drops + rule(2, ct_vmap) + rule(3, match(udp_dport, R"({"set":[67,69]})") + accept),
       ok,
       {}},
      {"policy drop accepting all of eth*",
       input_drops + rule(2, match(iifname, R"("eth*")") + accept),
       ok,
       {}},
      {"a drop after an accept of the interface",
       input_accepts + rule(2, match(iifname, R"("eth0")") + accept) +
           rule(3, match(udp_dport, "67") + drop),
       ok,
       {}},
      {"new traffic to the link's port (its answers are not new)",
       input_accepts + rule(2, match(ct_state, R"("new")") + match(udp_dport, "10") + drop),
       ok,
       {}},
      {"TCP 67", input_accepts + rule(2, match(tcp_dport, "67") + drop), ok, {}},
      {"an output chain", chain("out", "output", "drop") + rule(2, drop, "out"), ok, {}},
      {"a NAT chain", chain("nat", "prerouting", "accept", "nat") + rule(2, drop, "nat"), ok, {}},
      {"an ip6 table", chain("input", "input", "drop", "filter", "ip6"), ok, {}},
      {"one TFTP data port",
       input_accepts + rule(2, match(udp_dport, "33000") + drop),
       uncertain,
       {handle_2}},
      {"a named set",
       input_drops + rule(2, match(udp_dport, R"("@allowed")") + accept),
       uncertain,
       {handle_2}},
      {"a source address",
       input_accepts + rule(2, match(ip_saddr, R"({"prefix":{"addr":"10.0.0.0","len":8}})") +
                                   match(udp_dport, "67") + drop),
       uncertain,
       {handle_2}},
      {"a jump before the drop",
       input_accepts + rule(2, R"({"jump":{"target":"other"}})") +
           rule(3, match(udp_dport, "67") + drop),
       uncertain,
       {handle_2}},
      {"a rate limit in a chain that drops by default",
       input_drops + rule(2, R"({"limit":{"rate":10,"per":"second"}},)" + accept),
       uncertain,
       {handle_2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FirewallReport report = read_nft_ruleset(ruleset(c.entries), traffic());
    EXPECT_EQ(report.verdict, c.verdict);
    std::vector<std::string> named;
    // Joins the three lists, so a stray finding in any of them fails the case; the verdict tells
    // which kind was expected.
    for (const auto* findings : {&report.dropping_rules, &report.closed_chains, &report.unjudged}) {
      for (const FirewallFinding& finding : *findings)
        named.push_back(finding.where);
    }
    EXPECT_EQ(named, c.named);
  }
}

TEST(FirewallRules, AFindingNamesTheDatagramsAndWhatCouldNotBeRead) {
  // Only port 67 is missing from the accepted set. The TFTP data ports are not in it either, but
  // their datagrams answer the server's own and pass as established, so BOOTP is the one datagram
  // the finding lists.
  const FirewallReport closed =
      read_nft_ruleset(ruleset(input_drops + rule(2, established) +
                               rule(3, match(udp_dport, R"({"set":[9,10,69]})") + accept)),
                       traffic());
  ASSERT_EQ(closed.closed_chains.size(), 1u);
  EXPECT_EQ(closed.closed_chains[0].datagrams, std::vector<std::string>{"UDP 67 (BOOTP)"});

  // The target chain is not followed; the finding says where the rule leads, so the reader can
  // look there.
  const FirewallReport unread = read_nft_ruleset(
      ruleset(input_accepts + rule(2, R"({"goto":{"target":"mine"}})")), traffic());
  ASSERT_EQ(unread.unjudged.size(), 1u);
  EXPECT_EQ(unread.unjudged[0].unread, "goes to chain mine");
}

// An unreadable text must not pass for an empty rule set, which is judged ok above. The four texts
// are empty, not JSON, JSON of the wrong outer type, and an object whose nftables is no list; each
// must also give a reason.
TEST(FirewallRules, WhatIsNoRuleSetIsNotChecked) {
  for (const char* text : {"", "not json", "[1,2]", R"({"nftables":3})"}) {
    const FirewallReport report = read_nft_ruleset(text, traffic());
    EXPECT_EQ(report.verdict, FirewallVerdict::not_checked) << text;
    EXPECT_FALSE(report.not_checked_reason.empty()) << text;
  }
}

}  // namespace
}  // namespace vexa
