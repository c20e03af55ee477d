// Reading nftables' rule sets: which rules would drop what a network boot needs.

#include "platform/firewall_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

constexpr PortRange boot_ports[] = {{9, 10}, {67, 69}, {32768, 40959}};

std::string ruleset(const std::string& entries) {
  return R"({"nftables":[{"metainfo":{"version":"1.0.6","json_schema_version":1}},)" + entries +
         "]}";
}

std::string rule(int handle, const std::string& expressions) {
  return R"({"rule":{"family":"inet","table":"f","chain":"input","handle":)" +
         std::to_string(handle) + R"(,"expr":[)" + expressions + "]}}";
}

std::string dport(const std::string& protocol, const std::string& right,
                  const std::string& op = "==") {
  return R"({"match":{"op":")" + op + R"(","left":{"payload":{"protocol":")" + protocol +
         R"(","field":"dport"}},"right":)" + right + "}}";
}

const std::string drop = R"({"drop":null})";
const std::string reject = R"({"reject":{"type":"icmpx","expr":"port-unreachable"}})";
const std::string accept = R"({"accept":null})";

TEST(FirewallRules, RulesThatDropTheBootPortsAreNamed) {
  struct Case {
    const char* what;
    std::string entries;
    std::vector<std::string> dropping;
  };
  const std::string name = "inet f input (handle 2)";
  const std::vector<Case> cases = {
      {"udp dport 69 drop", rule(2, dport("udp", "69") + "," + drop), {name}},
      {"a set with a range, rejected",
       rule(2, dport("udp", R"({"set":[5000,{"range":[32768,40959]}]})") + "," + reject),
       {name}},
      {"a range", rule(2, dport("th", R"({"range":[60,70]})") + "," + drop), {name}},
      {"another port", rule(2, dport("udp", "53") + "," + drop), {}},
      {"tcp port 69", rule(2, dport("tcp", "69") + "," + drop), {}},
      {"accepted, not dropped", rule(2, dport("udp", "67") + "," + accept), {}},
      {"not-equal is not weighed", rule(2, dport("udp", "69", "!=") + "," + drop), {}},
      {"a named set cannot be read", rule(2, dport("udp", R"("@blocked")") + "," + drop), {}},
      {"drop everything", rule(2, drop), {name}},
      {"drop all of udp",
       rule(2, R"({"match":{"op":"==","left":{"meta":{"key":"l4proto"}},"right":"udp"}},)" + drop),
       {name}},
      {"no rules", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string entries = c.entries;
    if (!entries.empty()) entries = "," + entries;
    const FirewallReport report = read_nft_ruleset(
        ruleset(R"({"table":{"family":"inet","name":"f","handle":1}})" + entries), boot_ports);
    EXPECT_TRUE(report.checked);
    EXPECT_EQ(report.dropping_rules, c.dropping);
  }
}

TEST(FirewallRules, ABaseChainThatDropsByDefaultIsReportedAndGarbageIsNotChecked) {
  const FirewallReport report = read_nft_ruleset(
      ruleset(
          R"({"chain":{"family":"inet","table":"f","name":"input","handle":1,"type":"filter","hook":"input","prio":0,"policy":"drop"}},)"
          R"({"chain":{"family":"inet","table":"f","name":"mine","handle":2}})"),
      boot_ports);
  EXPECT_EQ(report.dropping_chains, std::vector<std::string>{"inet f input"});
  for (const char* text : {"", "not json", "[1,2]", R"({"nftables":3})"}) {
    EXPECT_FALSE(read_nft_ruleset(text, boot_ports).checked) << text;
  }
}

}  // namespace
}  // namespace vexa
