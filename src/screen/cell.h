#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "config/palette.h"

namespace lumo::screen {

/// How a cell is drawn: the palette's colours and weight, reverse video
/// (the cursor and the selection when there is no colour) and underline
/// (what a search found).
struct CellStyle {
  TextStyle text{};
  bool reverse = false;
  bool underline = false;
  friend constexpr bool operator==(const CellStyle&, const CellStyle&) = default;
};

/// One character cell: one printable character, as UTF-8, one column wide.
struct Cell {
  std::array<char, 4> glyph{' ', 0, 0, 0};
  std::uint8_t glyph_size = 1;
  CellStyle style{};
  friend constexpr bool operator==(const Cell&, const Cell&) = default;

  std::string_view text() const { return {glyph.data(), glyph_size}; }
};

}  // namespace lumo::screen
