#include "cli/live_block.h"

#include <algorithm>

#include "cli/text_layout.h"

namespace vexa::cli {

std::size_t LiveBlock::rows_at(std::size_t columns) const {
  columns = std::max<std::size_t>(columns, 1);
  std::size_t rows = 0;
  // A line of exactly the width still takes one row: the terminal wraps only when a character
  // comes after the last column, and the line feed comes instead.
  for (const std::size_t width : drawn_columns_)
    rows += std::max<std::size_t>((width + columns - 1) / columns, 1);
  return rows;
}

std::string LiveBlock::erase(std::size_t columns) {
  // Up one row and clear it, once for each row the block takes now.
  std::string erase;
  for (std::size_t i = rows_at(columns); i > 0; --i)
    erase += "\x1b[1A\x1b[2K";
  drawn_columns_.clear();
  return erase;
}

std::string LiveBlock::draw(const std::vector<std::string>& lines, std::size_t columns) {
  std::string bytes = erase(columns);
  for (const std::string& line : lines) {
    bytes += line + "\n";
    drawn_columns_.push_back(columns_of(line));
  }
  return bytes;
}

}  // namespace vexa::cli
