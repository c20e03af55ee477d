#pragma once
// The lines of a live display redrawn in place at the bottom of a terminal: what to write to take
// them off the screen, and to put new ones in their place. Pure text, so that what a terminal
// makes of it is tested without one.
//
// The block is taken off by moving the cursor up over each row it takes and clearing it. A
// window resized since the block was drawn has rewrapped its lines (most terminals reflow their
// text to the new width): a line wider than the new width now takes several rows, and erasing
// only as many rows as lines were drawn would leave the top of the block on the screen, a stale
// copy under the next one. So the rows are counted at the width the terminal has now.

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::cli {

class LiveBlock {
 public:
  // Takes the block drawn last off a terminal now `columns` wide, leaving the cursor where its
  // first line began; nothing when none is drawn.
  std::string erase(std::size_t columns);
  // Takes the block drawn last off, then writes `lines` (each narrower than `columns`) in its
  // place, each ending with a line feed.
  std::string draw(const std::vector<std::string>& lines, std::size_t columns);

  // The rows the block drawn last takes on a terminal `columns` wide.
  std::size_t rows_at(std::size_t columns) const;

 private:
  std::vector<std::size_t> drawn_columns_;  // each line's width as drawn
};

}  // namespace vexa::cli
