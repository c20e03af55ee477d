// The pre-flight's image checks: the images are read here, once, and the copies it checked are
// the ones it hands on; an empty channel image is refused with its box before anything is sent,
// while a channel image that cannot be read leaves the run to fail each channel board. A main
// image found by the start-up scan was never measured: an empty one is refused with the box
// Browse shows for a main image too short, and one under that size is served with a warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/check_text.h"
#include "commands/image_selection.h"
#include "commands/preflight.h"
#include "tests/gui/image_folder.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_image.h"
#include "tests/support/working_directory.h"

namespace vexa::commands {
namespace {

using testing::pattern;
using testing::TempImage;

// A request on loopback with any free ports (the protocol's own need root) and an open firewall,
// so only the images decide the outcome.
PreflightRequest preflight_images_request(const std::filesystem::path& main,
                                          std::optional<std::filesystem::path> channel) {
  PreflightRequest request;
  request.main_image = main;
  request.channel_image = std::move(channel);
  request.local = Ipv4Address::loopback();
  request.device = Ipv4Address::loopback();
  request.ports.bootp = 0;
  request.ports.tftp = 0;
  request.read_firewall = [](const BootTraffic&) {
    FirewallReport open;
    open.verdict = FirewallVerdict::ok;
    return open;
  };
  return request;
}

const Check* preflight_check_named(const Preflight& preflight, std::string_view name) {
  const auto found = std::find_if(preflight.checks.begin(), preflight.checks.end(),
                                  [name](const Check& check) { return check.name == name; });
  return found == preflight.checks.end() ? nullptr : &*found;
}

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
    const PreflightRequest request = preflight_images_request(c.main, c.channel);
    const Preflight preflight = run_preflight(request);
    EXPECT_TRUE(preflight.failure_text.starts_with(c.failure)) << preflight.failure_text;
    EXPECT_EQ(preflight.passed(), c.failure.empty());
    const Check* check = preflight_check_named(preflight, "channel image");
    EXPECT_EQ(check ? check->verdict : Verdict::not_checked, c.channel_verdict);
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

// The main image as the start-up scan finds it in the working folder: a bare name that no Browse
// check measured.
TEST(PreflightImages, AScannedMainImageIsRefusedWhenEmptyAndWarnedWhenShort) {
  const std::string short_line =
      "warn        main image: VEXAmain.bin, 4 bytes, under 100000; fix: check that it is the "
      "main board's image: one picked with Browse or --main must hold at least 100000 bytes";
  struct Case {
    const char* what;
    std::size_t size;
    Verdict main_verdict;
    std::string check_line;  // the main image's check as shown; empty: not compared
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"an empty image: the Browse box and the reason, naming the file",
       0,
       Verdict::fail,
       "fail        main image: VEXAmain.bin holds 0 bytes: the main board would be left with no "
       "firmware; fix: choose the main board's VEXAmain*.bin image",
       {"File Selection|Error Code 0x00 : Wrong file uploaded!\nVEXAmain.bin holds 0 bytes: the "
        "main board would be left with no firmware|none|unowned"}},
      {"one byte: served, with a warning", 1, Verdict::warn, "", {}},
      {"four bytes: served, with a warning", 4, Verdict::warn, short_line, {}},
      {"one byte short of a picked image's least", 99999, Verdict::warn, "", {}},
      {"as large as a picked image must be", 100000, Verdict::ok, "", {}},
      {"a full image", 250000, Verdict::ok, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gui::testing::ImageFolder folder({{"VEXAmain.bin", pattern(c.size, 5)}});
    const testing::WorkingDirectory inside(folder.path());
    ImagePaths paths;
    testing::RecordingEvents display;
    startup_scan(".", paths, display);
    ASSERT_EQ(paths.main, std::filesystem::path("VEXAmain.bin"));

    const Preflight preflight = run_preflight(preflight_images_request(paths.main, std::nullopt));
    display.clear();
    show_preflight_failure(preflight, display);

    const Check* main = preflight_check_named(preflight, "main image");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->verdict, c.main_verdict);
    if (!c.check_line.empty()) {
      EXPECT_EQ(check_text(*main), c.check_line);
    }
    EXPECT_EQ(display.messages(), c.boxes);
    EXPECT_EQ(preflight.passed(), c.main_verdict != Verdict::fail);
    // A refused image is not handed on; one that passes is handed on as it was read.
    ASSERT_EQ(preflight.main_snapshot != nullptr, preflight.passed());
    if (preflight.main_snapshot) {
      EXPECT_EQ(preflight.main_snapshot->bytes, pattern(c.size, 5));
    }
  }
}

// A run that leaves the main board alone (--boards 1,2) is checked for its channel image only:
// no main image, no local address of this host and no free boot port are needed.
TEST(PreflightImages, ARunWithoutTheMainBoardChecksOnlyTheChannelImage) {
  const TempImage channel(pattern(120, 6));
  const TempImage empty({});
  struct Case {
    const char* what;
    std::filesystem::path channel;
    Verdict verdict;
  };
  const Case cases[] = {
      {"a channel image", channel.path(), Verdict::ok},
      {"an empty channel image is still refused", empty.path(), Verdict::fail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreflightRequest request = preflight_images_request("", c.channel);
    request.main_board = false;
    request.local = {10, 254, 254, 254};  // no interface holds it
    request.read_firewall = [](const BootTraffic&) {
      ADD_FAILURE() << "the firewall was read for a run without the main board";
      return FirewallReport{};
    };
    const Preflight preflight = run_preflight(request);
    ASSERT_EQ(preflight.checks.size(), 1u);
    EXPECT_EQ(preflight.checks[0].name, "channel image");
    EXPECT_EQ(preflight.checks[0].verdict, c.verdict);
    EXPECT_EQ(preflight.passed(), c.verdict == Verdict::ok);
    EXPECT_FALSE(preflight.boot_sockets.has_value());
    EXPECT_EQ(preflight.main_snapshot, nullptr);
    EXPECT_EQ(preflight.channel_snapshot != nullptr, preflight.passed());
  }
}

}  // namespace
}  // namespace vexa::commands
