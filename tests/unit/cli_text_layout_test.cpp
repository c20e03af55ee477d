/*
 * Checks the functions that make text fit a terminal: replacing bytes it should not get, measuring
 * and cutting to a number of columns, wrapping, and composing a board's progress row and the two
 * status panes. Widths are counted in columns rather than bytes, with a non-ASCII character taken
 * as two, and columns_of serves as the measure against which the cut results are checked. Most
 * tests pair exact expected text with that upper bound on the width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/text_layout.h"

namespace vexa::cli {
namespace {

// Each refused byte gives one U+FFFD (EF BF BD), so the two-byte overlong form gives two and the
// three-byte surrogate gives three. The line feed is kept because the text may have several lines.
TEST(Printable, ReplacesWhatATerminalShouldNotBeHanded) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: "\x9F" directly before an "e" would be read as one longer escape.
  const Case cases[] = {
      {"ASCII", "CHANNEL 1: DONE!", "CHANNEL 1: DONE!"},
      {"line feed kept", "a\nb", "a\nb"},
      {"valid UTF-8 kept",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"escape sequence", "\x1b[2Jx", "\xEF\xBF\xBD[2Jx"},
      {"carriage return and delete", "a\rb\x7f",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"Latin-1 byte", "main\xFF.bin", "main\xEF\xBF\xBD.bin"},
      {"overlong form of '/'", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut short", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printable(c.text), c.shown);
  }
}

// With three columns, "ab" takes two and the next character would need two more, so it is left out
// whole and one column stays unused.
TEST(FitColumns, CutsToTheWidthNeverInsideACharacter) {
  struct Case {
    std::string line;
    std::size_t columns;
    std::string fitted;
  };
  const Case cases[] = {
      {"CHANNEL 1", 20, "CHANNEL 1"},
      {"CHANNEL 1", 7, "CHANNEL"},
      {"CHANNEL 1", 0, ""},
      // A non-ASCII character counts two columns, so a wide one never overflows.
      {"ab\xC3\xBC"
       "cd",
       3, "ab"},
      {"ab\xC3\xBC"
       "cd",
       4, "ab\xC3\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " in " + std::to_string(c.columns));
    EXPECT_EQ(fit_columns(c.line, c.columns), c.fitted);
    EXPECT_LE(columns_of(fit_columns(c.line, c.columns)), c.columns);
  }
}

// Three columns go to the dots and the rest is halved, the odd one going to the end: 30 leaves 27,
// so 13 at the front and 14 at the end. With three columns or fewer there is no room for dots and
// text, and the text is simply cut. In the nine-column case with non-ASCII text the front may have
// three but stops at "Pr", so the end gets four.
TEST(ShortenedInMiddle, KeepsTheBeginningAndTheLargerEnd) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::string shortened;
  };
  const Case cases[] = {
      {"unit-with-a-rather-long-name-07", 40, "unit-with-a-rather-long-name-07"},
      {"unit-with-a-rather-long-name-07", 31, "unit-with-a-rather-long-name-07"},
      {"unit-with-a-rather-long-name-07", 30, "unit-with-a-r...r-long-name-07"},
      {"unit-with-a-rather-long-name-07", 26, "unit-with-a...long-name-07"},
      {"unit-with-a-rather-long-name-07", 9, "uni...-07"},
      {"unit-with-a-rather-long-name-07", 4, "...7"},
      {"unit-with-a-rather-long-name-07", 3, "uni"},
      {"unit-with-a-rather-long-name-07", 0, ""},
      // A non-ASCII character counts two columns and is never cut: the end takes what is left.
      {"Pr\xC3\xBC"
       "fstand-\xC3\xBC"
       "ber-12",
       9, "Pr...r-12"},
      {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 8, "\xC3\xBC...\xC3\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
    EXPECT_EQ(shortened_in_middle(c.text, c.columns), c.shortened);
    EXPECT_LE(columns_of(shortened_in_middle(c.text, c.columns)), c.columns);
  }
}

// A space at a break is dropped: at 20 columns "Program: Code" takes 13, and " Download" would
// make 22. A word wider than the line is cut at the width. A line of exactly the width fits, as
// the 30 characters of the UDP line show, and empty text still gives one empty line.
TEST(Wrap, BreaksAtSpacesAndAtLineFeeds) {
  struct Case {
    const char* text;
    std::size_t columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Program: Code Download Successful", 80, {"Program: Code Download Successful"}},
      {"Program: Code Download Successful", 20, {"Program: Code", "Download Successful"}},
      {"Error: Check host IP Address!\nUDP port 67 (BOOTP) needs root",
       30,
       {"Error: Check host IP Address!", "UDP port 67 (BOOTP) needs root"}},
      {"a/very/long/path/without/spaces", 10, {"a/very/lon", "g/path/wit", "hout/space", "s"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrap(c.text, c.columns), c.lines);
  }
}

TEST(BoardRow, FitsEveryWidthAndKeepsTheBarsInLine) {
  const char* const labels[] = {"", "Updating...", "DONE!", "BRD_TIMEOUT", "ERR_DNLD103"};
  for (const std::size_t columns : {10u, 20u, 29u, 35u, 49u, 79u, 199u}) {
    // 250 is there to show that a percentage out of range does not make the row wider.
    for (const unsigned percent : {0u, 7u, 50u, 100u, 250u}) {
      for (const char* label : labels) {
        const std::string row = board_row("CHANNEL 1", percent, label, columns);
        SCOPED_TRACE(row);
        EXPECT_LE(columns_of(row), columns);
      }
    }
  }
  // At 49 columns (a terminal of 50) the row has a bar of 19, its percent and its label; the
  // bar is as long for a short caption and an empty label, so the five bars line up.
  EXPECT_EQ(board_row("CHANNEL 3", 50, "BRD_TIMEOUT", 49),
            "CHANNEL 3 [#########..........]  50%  BRD_TIMEOUT");
  // The 49 columns are 9 for the caption, a space, 21 for the bar and its brackets, a space, 4 for
  // the percent, two spaces and 11 for the longest label. The filled part is rounded down: 50% of
  // 19 gives 9 marks. With an empty label the two spaces before it go as well.
  EXPECT_EQ(board_row("MAIN", 100, "", 49), "MAIN      [###################] 100%");
  // A bar above 100 is full, as the dialog's is.
  EXPECT_EQ(board_row("MAIN", 250, "DONE!", 49), "MAIN      [###################] 100%  DONE!");
  // Too narrow for a bar: caption, percent and as much of the label as fits.
  EXPECT_EQ(board_row("CHANNEL 1", 42, "Updating...", 20), "CHANNEL 1  42%  Upda");
}

// The panes are joined by " | " when that fits: 30 + 3 + 15 is 48, within 49. With 38 characters
// on the left it would be 56, so each pane gets its own line, cut to the width if needed.
TEST(PaneLines, OneLineWhenBothFitOtherwiseOneEach) {
  EXPECT_EQ(pane_lines("Programming CHANNEL 1 BOARD...", "TTD 000.000 sec", 49),
            std::vector<std::string>{"Programming CHANNEL 1 BOARD... | TTD 000.000 sec"});
  EXPECT_EQ(
      pane_lines("CHANNEL 1 BOARD Programmed Succesfully", "TTD 001.234 sec", 49),
      (std::vector<std::string>{"CHANNEL 1 BOARD Programmed Succesfully", "TTD 001.234 sec"}));
  EXPECT_EQ(pane_lines("CHANNEL 1 BOARD Programmed Succesfully", "TTD 001.234 sec", 20),
            (std::vector<std::string>{"CHANNEL 1 BOARD Prog", "TTD 001.234 sec"}));
}

}  // namespace
}  // namespace vexa::cli
