#pragma once
// Text cut and wrapped to a terminal's width, and the rows of the live block. Pure functions of
// their arguments, so the layout at any width is tested without a terminal.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli {

// The text with whatever a terminal or a log reader should not be handed replaced by U+FFFD:
// bytes that are no valid UTF-8 and control characters other than the line feed (a file name
// may hold an escape sequence).
std::string printable(std::string_view text);

// Columns the text takes: one per ASCII character, two per other character, so that a wide
// character never makes a line longer than counted.
std::size_t columns_of(std::string_view text);

// The longest start of `line` that fits in `columns`, never cut inside a character.
std::string fit_columns(std::string_view line, std::size_t columns);

// `text` in at most `columns`: as it is when it fits, otherwise its beginning and its end joined
// by "...", the end given the larger half, so that names which differ only at the end (a unit's
// number) stay apart: "unit-with-a-r...ng-name-07". Never cut inside a character.
std::string shortened_in_middle(std::string_view text, std::size_t columns);

// `text` in lines of at most `columns`, broken at spaces where a line has one, and at its own
// line feeds; a word longer than a line is cut.
std::vector<std::string> wrap(std::string_view text, std::size_t columns);

// One board's row of the live block in at most `columns`: caption, bar, percent, label. The bar
// takes what the other fields leave; when too little is left the row goes without it. The caption
// is padded to `caption_width`, so that rows of one block line up their bars.
std::string board_row(std::string_view caption, unsigned percent, std::string_view label,
                      std::size_t columns, std::size_t caption_width = 9);

// The two status panes: on one line, "running message | elapsed time", when both fit; otherwise
// one line each.
std::vector<std::string> pane_lines(std::string_view running, std::string_view elapsed,
                                    std::size_t columns);

}  // namespace vexa::cli
