#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cell.h"

namespace lumo::screen {

/// What the whole screen shows: a grid of cells, blank until drawn on.
class Frame {
 public:
  Frame() = default;
  Frame(std::uint16_t width, std::uint16_t height);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }

  /// The cell at a column and row that are inside the frame.
  const Cell& at(std::uint16_t column, std::uint16_t row) const;

  /// Writes `text` from the cell given, one character a cell, up to the
  /// right edge; nothing outside the frame. A control character or a byte
  /// that is not UTF-8 shows as U+FFFD, so no byte of the text can reach
  /// the terminal as a command. Returns the column after the text.
  std::uint16_t text(std::uint16_t column, std::uint16_t row, std::string_view utf8,
                     const CellStyle& style);

  /// Gives the cells from `column` to the right edge the style, keeping
  /// their characters.
  void restyle(std::uint16_t column, std::uint16_t row, std::uint16_t count,
               const CellStyle& style);

  /// The characters of one row, for tests and golden frames.
  std::string rowText(std::uint16_t row) const;

 private:
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace lumo::screen
