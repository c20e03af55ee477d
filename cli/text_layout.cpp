/*
 * Measures, cuts and wraps UTF-8 text by terminal columns and builds the rows of the live block
 * from it. The functions that measure or cut walk the text with character_length and take a byte
 * that starts no valid character as a character of its own, so a bad byte costs one step. Text
 * should pass through printable before it is measured: a stray byte counts one column, its
 * replacement mark two.
 */
#include "cli/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace vexa::cli {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 character at the start of `text`, or 0 when it is none
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t character_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // The text must not be empty, as its first byte is read before any length check; the callers
  // loop only while bytes remain.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  struct Form {
    std::uint8_t first_lead, last_lead;
    std::size_t length;
    std::uint32_t lowest;  // below it the form is overlong
    std::uint32_t lead_bits;
  };
  constexpr Form forms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  const auto form = std::find_if(std::begin(forms), std::end(forms), [lead](const Form& f) {
    return lead >= f.first_lead && lead <= f.last_lead;
  });
  // No form takes 0x80 to 0xC1 or anything above 0xF4: those are continuation bytes, leads of
  // overlong forms, or leads past U+10FFFF.
  if (form == std::end(forms)) return 0;
  const std::size_t length = form->length;
  const std::uint32_t lowest = form->lowest;
  std::uint32_t code = lead & form->lead_bits;
  if (text.size() < length) return 0;
  // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::size_t width_of_character(std::size_t length) {
  return length == 1 ? 1 : 2;
}

std::string repeated(char c, std::size_t count) {
  return std::string(count, c);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = character_length(text);
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (length == 0 || (length == 1 && lead != '\n' && (lead < 0x20 || lead == 0x7F))) {
      out += replacement;
      // Only one byte goes, so a valid character right after a broken one is still found.
      text.remove_prefix(1);
      continue;
    }
    out += text.substr(0, length);
    text.remove_prefix(length);
  }
  return out;
}

std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  while (!text.empty()) {
    const std::size_t length = std::max<std::size_t>(character_length(text), 1);
    columns += width_of_character(length);
    text.remove_prefix(std::min(length, text.size()));
  }
  return columns;
}

std::string fit_columns(std::string_view line, std::size_t columns) {
  std::size_t used = 0;
  std::size_t bytes = 0;
  while (bytes < line.size()) {
    const std::size_t length = std::max<std::size_t>(character_length(line.substr(bytes)), 1);
    const std::size_t width = width_of_character(length);
    // A two-column character is not split over the limit, so the result may end one column short.
    if (used + width > columns) break;
    used += width;
    bytes += std::min(length, line.size() - bytes);
  }
  return std::string(line.substr(0, bytes));
}

std::string shortened_in_middle(std::string_view text, std::size_t columns) {
  constexpr std::string_view mark = "...";
  if (columns_of(text) <= columns) return std::string(text);
  if (columns <= mark.size()) return fit_columns(text, columns);
  const std::string head = fit_columns(text, (columns - mark.size()) / 2);
  // Measured from the head actually kept: at 20 columns the head gets 17 / 2 = 8 and the tail 9,
  // plus any column a wide character left unused.
  const std::size_t tail_columns = columns - mark.size() - columns_of(head);
  // The shortest end that fits: drop characters from the front of the rest until it does.
  std::string_view tail = text.substr(head.size());
  while (columns_of(tail) > tail_columns) {
    tail.remove_prefix(std::min(std::max<std::size_t>(character_length(tail), 1), tail.size()));
  }
  return head + std::string(mark) + std::string(tail);
}

std::vector<std::string> wrap(std::string_view text, std::size_t columns) {
  std::vector<std::string> lines;
  columns = std::max<std::size_t>(columns, 1);
  std::size_t start = 0;
  do {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view rest = text.substr(start, end - start);
    do {
      std::string line = fit_columns(rest, columns);
      if (line.size() < rest.size()) {
        // Break at the last space that leaves something on the line.
        const std::size_t space = line.rfind(' ');
        // At 8 columns "hello world" is first cut to "hello wo", then back to "hello". A space at
        // position 0 is passed over, since cutting there would give an empty line.
        if (space != std::string::npos && space > 0) line.resize(space);
      }
      // Done before the trailing spaces are trimmed, while the line's size still equals the bytes
      // it took from the rest.
      rest.remove_prefix(line.size());
      while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      lines.push_back(std::move(line));
    } while (!rest.empty());
    // A line feed at the very end adds no empty line, while empty text still gives one.
    start = end + 1;
  } while (start < text.size());
  return lines;
}

std::string board_row(std::string_view caption, unsigned percent, std::string_view label,
                      std::size_t columns, std::size_t caption_width) {
  // "CHANNEL 1 [#####.....] 100%  BRD_TIMEOUT": room is kept for the longest label the
  // commands write, so the bars of the five rows stay in line whatever their labels say.
  constexpr std::size_t label_width = 11;
  // Beyond the caption and label this counts " [", "] ", "100%" and two spaces. With a caption of
  // 9 it is 30, so the bar appears from 35 columns on.
  const std::size_t fixed = caption_width + 2 + 2 + 4 + 2 + label_width;
  constexpr std::size_t shortest_bar = 5;
  constexpr std::size_t longest_bar = 100;
  const unsigned shown = std::min(percent, 100u);
  std::string row(caption);
  row += repeated(' ', caption_width - std::min(caption_width, columns_of(caption)));
  if (columns >= fixed + shortest_bar) {
    const std::size_t bar = std::min(columns - fixed, longest_bar);
    // Rounded down, so the bar is full only at 100: with 49 cells, 99 percent fills 48.
    const std::size_t filled = bar * shown / 100;
    row += " [" + repeated('#', filled) + repeated('.', bar - filled) + "]";
  }
  char number[8];
  std::snprintf(number, sizeof number, " %3u%%", shown);
  row += number;
  if (!label.empty()) row += "  " + std::string(label);
  return fit_columns(row, columns);
}

std::vector<std::string> pane_lines(std::string_view running, std::string_view elapsed,
                                    std::size_t columns) {
  const std::string joined = std::string(running) + " | " + std::string(elapsed);
  if (columns_of(joined) <= columns) return {joined};
  return {fit_columns(running, columns), fit_columns(elapsed, columns)};
}

}  // namespace vexa::cli
