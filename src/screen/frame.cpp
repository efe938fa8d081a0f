/*
 * Keeps a screen's cells in one row-major vector of width times height and writes text into it.
 * text() splits its UTF-8 input with nextCharacter, turns each character that cannot be shown into
 * U+FFFD through cellOf, and fills one cell per character until the input or the row runs out.
 * at() and rowText() read cells back with no bounds check, so callers must keep column and row
 * inside the frame.
 */
#include "screen/frame.h"

#include <algorithm>
#include <cstddef>

namespace lumo::screen {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

struct Character {
  std::size_t length;  // bytes of the input it takes
  bool printable;
};

// One UTF-8 character at the start of `text` (not empty). A malformed one
// takes a single byte, so that what follows is read from its own start.
Character nextCharacter(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return {1, lead >= 0x20 && lead != 0x7f};
  std::size_t length = 0;
  // Lead bytes 0xc0, 0xc1 and 0xf5 upward, and stray continuation bytes 0x80-0xbf, keep length 0
  // and count as malformed.
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  if (lead >= 0xe0 && lead <= 0xef) length = 3;
  if (lead >= 0xf0 && lead <= 0xf4) length = 4;
  if (length == 0 || length > text.size()) return {1, false};
  // The mask keeps the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for
  // four.
  std::uint32_t codepoint = lead & (0x7fU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if ((byte & 0xc0) != 0x80) return {1, false};
    codepoint = (codepoint << 6) | (byte & 0x3fU);
  }
  // Indexed by length: a value below the smallest for its length is an overlong form, and
  // surrogates and values past U+10FFFF are not characters.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = codepoint >= smallest[length] && codepoint <= 0x10ffff &&
                     (codepoint < 0xd800 || codepoint > 0xdfff);
  if (!valid) return {1, false};
  // A well-formed character that is not printable still consumes its full length, so C2 9B becomes
  // one replacement cell, not two.
  return {length, codepoint >= 0xa0};  // C1 controls are not
}

Cell cellOf(std::string_view glyph, const CellStyle& style) {
  Cell cell;
  // Clearing first zeroes the bytes past the glyph, which the defaulted operator== compares, so
  // equal characters always give equal cells.
  cell.glyph = {};
  std::copy(glyph.begin(), glyph.end(), cell.glyph.begin());
  cell.glyph_size = static_cast<std::uint8_t>(glyph.size());
  cell.style = style;
  return cell;
}

}  // namespace

// Widening to size_t before multiplying keeps 65535 by 65535 from overflowing int.
Frame::Frame(std::uint16_t width, std::uint16_t height)
    : width_(width), height_(height), cells_(std::size_t{width} * height) {}

const Cell& Frame::at(std::uint16_t column, std::uint16_t row) const {
  return cells_[std::size_t{row} * width_ + column];
}

std::uint16_t Frame::text(std::uint16_t column, std::uint16_t row, std::string_view utf8,
                          const CellStyle& style) {
  if (row >= height_) return column;
  while (!utf8.empty() && column < width_) {
    const Character c = nextCharacter(utf8);
    // The replacement is three bytes and a printable character at most four, so the glyph always
    // fits the cell's four bytes.
    const std::string_view glyph = c.printable ? utf8.substr(0, c.length) : kReplacement;
    cells_[std::size_t{row} * width_ + column] = cellOf(glyph, style);
    // Drop the bytes consumed, not the bytes shown, so after a malformed byte the next byte is
    // read from its own start.
    utf8.remove_prefix(c.length);
    ++column;
  }
  return column;
}

void Frame::restyle(std::uint16_t column, std::uint16_t row, std::uint16_t count,
                    const CellStyle& style) {
  if (row >= height_) return;
  // The sum is taken in int so column + count cannot wrap. For column 4, count 10 and width 6,
  // only columns 4 and 5 change; a column at or past the width changes nothing.
  const std::uint16_t end = static_cast<std::uint16_t>(std::min<int>(column + count, width_));
  for (std::uint16_t c = column; c < end; ++c) cells_[std::size_t{row} * width_ + c].style = style;
}

std::string Frame::rowText(std::uint16_t row) const {
  std::string text;
  for (std::uint16_t c = 0; c < width_; ++c) text += at(c, row).text();
  return text;
}

}  // namespace lumo::screen
