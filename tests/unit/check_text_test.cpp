// A check line and a box laid out as text, as the command line and the dialogs show them.

#include "commands/check_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::commands {
namespace {

// The verdict is padded to twelve characters, the eleven of "not checked" and a space, so "ok" is
// followed by ten spaces and the names line up. An empty detail leaves out its ": " and an empty
// fix its "; fix: ".
TEST(CheckText, PutsTheVerdictInAColumnThenNameDetailAndFix) {
  struct Case {
    Check check;
    std::string text;
  };
  const Case cases[] = {
      {{"main image", Verdict::ok, "VEXAmain.bin, 120000 bytes", ""},
       "ok          main image: VEXAmain.bin, 120000 bytes"},
      {{"device network", Verdict::warn, "10.0.0.7 is not in 192.168.1.1/24", "check it"},
       "warn        device network: 10.0.0.7 is not in 192.168.1.1/24; fix: check it"},
      {{"boot ports", Verdict::fail, "", "run as root"},
       "fail        boot ports; fix: run as root"},
      {{"firewall", Verdict::not_checked, "nft is not installed", ""},
       "not checked firewall: nft is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(check_text(c.check), c.text);
    // The overload that takes the verdict as a word must give the same text as the one that takes
    // the enum value.
    EXPECT_EQ(check_text(CheckLine{c.check.name, verdict_name(c.check.verdict), c.check.detail,
                                   c.check.fix}),
              c.text);
  }
}

// Closing line feeds go, be it one or two, while one inside the text stays and the next line gets
// two spaces. Empty text still gives the title, the colon and a space.
TEST(BoxText, DropsClosingLineFeedsAndIndentsLaterLines) {
  EXPECT_EQ(box_text("Error", "Check host IP Address!\n"), "Error: Check host IP Address!");
  EXPECT_EQ(box_text("Error", "Check host IP Address!\nUDP port 67 (BOOTP) needs root\n\n"),
            "Error: Check host IP Address!\n  UDP port 67 (BOOTP) needs root");
  EXPECT_EQ(box_text("Program", "Code Download Successful"), "Program: Code Download Successful");
  EXPECT_EQ(box_text("Reset", ""), "Reset: ");
}

}  // namespace
}  // namespace vexa::commands
