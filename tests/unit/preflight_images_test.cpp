// The pre-flight's image checks: the images are read here, once, and the copies it checked are
// the ones it hands on; an empty channel image is refused with its box before anything is sent,
// while a channel image that cannot be read leaves the run to fail each channel board.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "commands/preflight.h"
#include "tests/support/temp_image.h"

namespace vexa::commands {
namespace {

using testing::pattern;
using testing::TempImage;

TEST(PreflightImages, TheCopiesCheckedAreHandedOnAndAnEmptyChannelImageIsRefused) {
  const TempImage main(pattern(1000, 1));
  const TempImage channel(pattern(120, 2));
  const TempImage empty({});
  const std::filesystem::path missing = "/nonexistent/VEXAchan.bin";
  struct Case {
    const char* what;
    std::filesystem::path main;
    std::optional<std::filesystem::path> channel;
    Verdict channel_verdict;  // not_checked: no channel check at all
    std::string failure;      // the box's text; empty when the pre-flight passes
  };
  const Case cases[] = {
      {"both images", main.path(), channel.path(), Verdict::ok, ""},
      {"a fleet checks its channel images itself", main.path(), std::nullopt, Verdict::not_checked,
       ""},
      {"no channel image chosen", main.path(), std::filesystem::path(), Verdict::warn, ""},
      {"a channel image that does not open", main.path(), missing, Verdict::warn, ""},
      {"an empty channel image", main.path(), empty.path(), Verdict::fail,
       "Channel image file is empty!\n" + empty.path().string() +
           " holds 0 bytes: the channel boards would be left with no firmware"},
      {"a main image that does not open", "/nonexistent/VEXAmain.bin", channel.path(), Verdict::ok,
       "File not found!\ncannot open /nonexistent/VEXAmain.bin: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreflightRequest request;
    request.main_image = c.main;
    request.channel_image = c.channel;
    request.local = Ipv4Address::loopback();
    request.device = Ipv4Address::loopback();
    request.ports.bootp = 0;  // any free ports: the protocol's own need root
    request.ports.tftp = 0;
    request.read_firewall = [](const BootTraffic&) {
      FirewallReport open;
      open.verdict = FirewallVerdict::ok;
      return open;
    };
    const Preflight preflight = run_preflight(request);
    EXPECT_TRUE(preflight.failure_text.starts_with(c.failure)) << preflight.failure_text;
    EXPECT_EQ(preflight.passed(), c.failure.empty());
    const auto check = std::find_if(preflight.checks.begin(), preflight.checks.end(),
                                    [](const Check& k) { return k.name == "channel image"; });
    EXPECT_EQ(check == preflight.checks.end() ? Verdict::not_checked : check->verdict,
              c.channel_verdict);
    if (!preflight.passed()) {
      // Nothing is held for a run that will not happen.
      EXPECT_FALSE(preflight.main_snapshot || preflight.channel_snapshot || preflight.boot_sockets);
      continue;
    }
    ASSERT_TRUE(preflight.main_snapshot);
    EXPECT_EQ(preflight.main_snapshot->bytes, pattern(1000, 1));
    EXPECT_EQ(preflight.channel_snapshot != nullptr, c.channel_verdict == Verdict::ok);
    if (preflight.channel_snapshot) {
      EXPECT_EQ(preflight.channel_snapshot->bytes, pattern(120, 2));
    }
  }
}

}  // namespace
}  // namespace vexa::commands
