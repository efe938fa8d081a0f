/*
 * Turns a Frame into terminal bytes by comparing each cell with the previous frame and writing
 * only the cells that differ, through writeCell. The writer tracks where the terminal's cursor is
 * and which style it holds. A cell that directly follows the last one written needs no cursor
 * move, and a cell whose style matches needs no style codes.
 */
#include "screen/frame_writer.h"

#include "screen/style_change.h"

namespace lumo::screen {
namespace {

void appendCursorMove(std::uint16_t column, std::uint16_t row, std::string& out) {
  out += "\x1b[";
  // The terminal counts rows and columns from 1, the frame from 0.
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace

void FrameWriter::writeCell(const Frame& next, Position at, std::string& out) {
  if (cursor_ != at) appendCursorMove(at.column, at.row, out);
  const Cell& cell = next.at(at.column, at.row);
  appendStyleChange(style_, cell.style, out);
  style_ = cell.style;
  out += cell.text();
  // After the last column the terminal holds the cursor there until the
  // next character wraps it: its place is not to be counted on.
  if (at.column + 1 < next.width()) {
    cursor_ = Position{static_cast<std::uint16_t>(at.column + 1), at.row};
  } else {
    cursor_.reset();
  }
}

std::string FrameWriter::render(const Frame& next) {
  std::string out;
  const bool full =
      !drawn_ || next.width() != previous_.width() || next.height() != previous_.height();
  if (full) {
    // Reset the style and clear the screen, then forget the cursor and style, since neither is
    // known after this.
    out += "\x1b[0m\x1b[2J";
    style_ = CellStyle{};
    cursor_.reset();
  }
  for (std::uint16_t row = 0; row < next.height(); ++row) {
    for (std::uint16_t column = 0; column < next.width(); ++column) {
      if (full || next.at(column, row) != previous_.at(column, row)) {
        writeCell(next, Position{column, row}, out);
      }
    }
  }
  // This leaves the terminal plain for whatever writes next. When the last cell written was
  // already plain, no reset is added.
  if (style_ != CellStyle{}) {
    out += "\x1b[0m";
    style_ = CellStyle{};
  }
  previous_ = next;
  drawn_ = true;
  return out;
}

}  // namespace lumo::screen
