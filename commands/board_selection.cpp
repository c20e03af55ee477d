/*
 * Turns the operator's comma-separated board list into a set of board numbers, and such a set back
 * into text. read_board_list cuts the list into words, board_named maps each to its number, and
 * the first bad word ends the reading with a refusal and no boards, even if earlier words were
 * good.
 */
#include "commands/board_selection.h"

#include "platform/typed_text.h"

namespace vexa::commands {
namespace {

constexpr std::string_view main_word = "main";
constexpr std::string_view list_help =
    "name channel boards 1 to 4 and main, joined by commas, e.g. 2,main";

// The board a word of the list names; none for any other word.
std::optional<unsigned> board_named(std::string_view word) {
  if (word == main_word) return main_board;
  if (word.size() == 1 && word[0] >= '1' && word[0] <= '4') {
    // Typed numbers start at 1 and board numbers at 0: "4" gives 3.
    return static_cast<unsigned>(word[0] - '1');
  }
  return std::nullopt;
}

BoardListReading refused(std::string why) {
  return {std::nullopt, std::move(why) + ": " + std::string(list_help)};
}

}  // namespace

BoardSelection BoardSelection::all() {
  BoardSelection selection;
  selection.boards_.set();
  return selection;
}

bool BoardSelection::any_channel() const {
  for (unsigned board = 0; board < main_board; ++board) {
    if (includes(board)) return true;
  }
  return false;
}

std::string BoardSelection::text() const {
  std::string text;
  for (unsigned board = 0; board < board_count; ++board) {
    if (!includes(board)) continue;
    if (!text.empty()) text += ',';
    // A list typed as "main,2" comes back as "2,main", since the loop follows board numbers, not
    // typing order.
    text += board == main_board ? std::string(main_word) : std::to_string(board + 1);
  }
  return text;
}

BoardListReading read_board_list(std::string_view text) {
  if (text.empty()) return refused("the list is empty");
  BoardSelection selection;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view word = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (word.empty()) return refused(shown_text(text) + " has an empty entry");
    const std::optional<unsigned> board = board_named(word);
    if (!board) return refused(shown_text(word) + " is not a board");
    selection.add(*board);
    if (comma == std::string_view::npos) break;
    // After a final comma this equals the text's size, which substr accepts: "2," gives an empty
    // word and is refused.
    start = comma + 1;
  }
  return {selection, {}};
}

}  // namespace vexa::commands
