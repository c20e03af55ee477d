#pragma once
// Which boards a run updates: channel boards 1 to 4 and the main board, all five unless the
// operator names fewer. A run after a partly failed one redoes only the boards that failed, so
// the boards already programmed are neither rewritten nor put at risk again.

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "display/command_events.h"

namespace vexa::commands {

class BoardSelection {
 public:
  static BoardSelection all();
  static BoardSelection none() { return {}; }

  // `board` as the run counts them: 0..3 the channel boards 1..4, main_board the main board.
  bool includes(unsigned board) const { return board < board_count && boards_.test(board); }
  void add(unsigned board) { boards_.set(board); }
  void remove(unsigned board) { boards_.reset(board); }
  bool is_all() const { return boards_.all(); }
  bool empty() const { return boards_.none(); }
  bool any_channel() const;
  bool main() const { return includes(main_board); }

  // As the operator types it, in the boards' order: "1,2,main"; "" for none.
  std::string text() const;

  friend bool operator==(const BoardSelection&, const BoardSelection&) = default;

 private:
  std::bitset<board_count> boards_;
};

// A list typed by the operator, read: its boards, or why it is refused.
struct BoardListReading {
  std::optional<BoardSelection> boards;
  std::string refusal;  // empty when the list reads
};

// A comma-separated list of "1" to "4" (the channel boards) and "main", in any order; a board
// named twice is taken once. An empty list, an empty entry or any other word is refused:
//   "'5' is not a board: name channel boards 1 to 4 and main, joined by commas, e.g. 2,main"
BoardListReading read_board_list(std::string_view text);

}  // namespace vexa::commands
