// The pre-flight's firewall check: a boot the firewall certainly drops is refused with the box
// the main board's failure would have shown, before anything is sent; a firewall that cannot be
// judged or read is told and the run goes on.

#include <gtest/gtest.h>

#include <string>

#include "commands/firewall_check.h"
#include "commands/preflight.h"
#include "tests/support/temp_image.h"

namespace vexa::commands {
namespace {

const Check* found(const Preflight& preflight, const std::string& name) {
  for (const Check& check : preflight.checks) {
    if (check.name == name) return &check;
  }
  return nullptr;
}

// A pre-flight of `image` on loopback, on any free boot ports: the protocol's own need root.
PreflightRequest loopback_request(const testing::TempImage& image) {
  PreflightRequest request;
  request.main_image = image.path();
  request.local = Ipv4Address::loopback();
  request.device = Ipv4Address::loopback();
  request.ports.bootp = 0;
  request.ports.tftp = 0;
  return request;
}

TEST(PreflightFirewall, OnlyACertainDropStopsTheRun) {
  struct Case {
    const char* what;
    FirewallReport report;
    Verdict verdict;
    std::string failure;  // the box's text; empty when the pre-flight passes
  };
  FirewallReport dropping;
  dropping.verdict = FirewallVerdict::certain_fail;
  dropping.dropping_rules = {{"inet f input (handle 4)", {"UDP 67 (BOOTP)"}, ""}};
  FirewallReport closed;
  closed.verdict = FirewallVerdict::certain_fail;
  closed.closed_chains = {{"inet f input", {"UDP 67 (BOOTP)", "UDP 69 (TFTP)"}, ""}};
  FirewallReport unsure;
  unsure.verdict = FirewallVerdict::uncertain;
  unsure.unjudged = {{"inet f input (handle 2)", {"UDP 67 (BOOTP)"}, "jumps to chain mine"}};
  FirewallReport unread;
  unread.not_checked_reason = "nft is not installed";
  FirewallReport open;
  open.verdict = FirewallVerdict::ok;

  const std::string box =
      "Check the MAC Address of the device!\nthis host's firewall drops the boot: ";
  const Case cases[] = {
      {"a rule drops BOOTP", dropping, Verdict::fail,
       box + "rules that drop UDP the boot needs: inet f input (handle 4) drops UDP 67 (BOOTP)"},
      {"a chain drops BOOTP and TFTP by default", closed, Verdict::fail,
       box + "chains whose policy drops UDP the boot needs, no rule accepting it: inet f input "
             "drops UDP 67 (BOOTP), UDP 69 (TFTP)"},
      {"a jump not followed", unsure, Verdict::warn, ""},
      {"no nft", unread, Verdict::not_checked, ""},
      {"nothing dropped", open, Verdict::ok, ""},
  };
  const testing::TempImage image(testing::pattern(1000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreflightRequest request = loopback_request(image);
    std::string judged_on;
    request.read_firewall = [&](const BootTraffic& traffic) {
      judged_on = traffic.interface_name;
      return c.report;
    };
    const Preflight preflight = run_preflight(request);
    EXPECT_FALSE(judged_on.empty());  // the interface holding the local address
    const Check* firewall = found(preflight, "firewall");
    ASSERT_NE(firewall, nullptr);
    EXPECT_EQ(firewall->verdict, c.verdict);
    EXPECT_EQ(preflight.failure_text, c.failure);
    // The boot server's ports are held only for a run that will happen.
    EXPECT_EQ(preflight.boot_sockets.has_value(), c.failure.empty());
  }
}

TEST(PreflightFirewall, AWarningNamesWhatCouldNotBeJudged) {
  FirewallReport unsure;
  unsure.verdict = FirewallVerdict::uncertain;
  unsure.unjudged = {{"inet f input (handle 2)", {"UDP 67 (BOOTP)"}, "the named set @allowed"},
                     {"inet f input (handle 5)", {"UDP 69 (TFTP)"}, "jumps to chain mine"}};
  const Check check = firewall_check(unsure);
  EXPECT_EQ(check.detail,
            "rules this check cannot judge, which may drop UDP the boot needs: inet f input "
            "(handle 2): the named set @allowed; inet f input (handle 5): jumps to chain mine");
  EXPECT_FALSE(check.fix.empty());
}

// The rules it could not judge that may drop the boot loader's BOOTP request are kept for the
// run, which names them if its boot then hears no request; those about other datagrams are not.
TEST(PreflightFirewall, KeepsTheUnjudgedRulesThatMayDropTheBootpRequest) {
  const testing::TempImage image(testing::pattern(1000));
  PreflightRequest request = loopback_request(image);
  std::string bootp_label;
  request.read_firewall = [&](const BootTraffic& traffic) {
    bootp_label = traffic.datagrams.at(0).label;
    FirewallReport unsure;
    unsure.verdict = FirewallVerdict::uncertain;
    unsure.unjudged = {
        {"inet f input (handle 2)",
         {bootp_label, traffic.datagrams.at(1).label},
         "jumps to chain mine"},
        {"inet f input (handle 5)", {traffic.datagrams.at(1).label}, "the named set @allowed"},
        {"inet f input (handle 7)", {bootp_label}, "goes to chain other"}};
    return unsure;
  };
  const Preflight preflight = run_preflight(request);
  EXPECT_EQ(bootp_label, "UDP 0 (BOOTP)");
  ASSERT_EQ(preflight.unjudged_bootp_rules.size(), 2u);
  EXPECT_EQ(preflight.unjudged_bootp_rules[0].where, "inet f input (handle 2)");
  EXPECT_EQ(preflight.unjudged_bootp_rules[0].unread, "jumps to chain mine");
  EXPECT_EQ(preflight.unjudged_bootp_rules[1].where, "inet f input (handle 7)");
}

}  // namespace
}  // namespace vexa::commands
