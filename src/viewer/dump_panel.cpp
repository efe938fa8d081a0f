/*
 * Draws the hex dump panel. It reads the visible bytes from state.top, with one slot per byte,
 * then draws each row as an offset followed by hex and ASCII columns between dim bars. In both
 * columns the cursor byte is reversed and bytes in the current match are underlined. With color
 * on, the hex text takes its color from the look's palette by slot. Drawing stops after the last
 * row that holds bytes, but row 0 is always drawn.
 */
#include "viewer/dump_panel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumo {
namespace {

using screen::CellStyle;

// The screen's bytes and their slots, read once per frame.
struct ScreenBytes {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> slots;
};

// Asks for dump_rows times bytes_per_line bytes, then resizes to the count read returns. With 24
// rows of 16 it wants 384; if read returns 100, both vectors hold 100.
ScreenBytes readScreen(const ViewState& state, ViewSource& source) {
  ScreenBytes shown;
  const std::size_t want = std::size_t{state.layout.dump_rows} * state.layout.bytes_per_line;
  shown.bytes.resize(want);
  shown.bytes.resize(source.read(state.top, shown.bytes.data(), want));
  shown.slots.resize(shown.bytes.size());
  source.slots(state.top, shown.bytes.data(), shown.bytes.size(), shown.slots.data());
  return shown;
}

class LineDrawer {
 public:
  // dim_ gets dim text only when color is on; otherwise the bars and the '.' for unprintable bytes
  // use the default style.
  LineDrawer(const ViewState& state, const ViewLook& look, screen::Frame& frame)
      : state_(state), look_(look), frame_(frame) {
    if (look.color) dim_.text.dim = true;
  }

  void draw(std::uint16_t row, std::uint64_t offset, const std::uint8_t* bytes,
            const std::uint8_t* slots, std::size_t count) {
    frame_.text(0, row, offsetText(offset), {});
    const ViewLayout& layout = state_.layout;
    // The bars are placed from the full bytes_per_line, so a short last line still gets its
    // closing bar in the same column.
    frame_.text(static_cast<std::uint16_t>(hexColumn(layout, 0) - 2), row, "|", dim_);
    frame_.text(static_cast<std::uint16_t>(asciiColumn(layout, 0) - 2), row, "|", dim_);
    frame_.text(static_cast<std::uint16_t>(asciiColumn(layout, layout.bytes_per_line) + 1), row,
                "|", dim_);
    for (std::size_t i = 0; i < count; ++i) {
      drawByte(row, i, bytes[i], slots[i], offset + i);
    }
  }

 private:
  std::string offsetText(std::uint64_t offset) const {
    const char* digits = look_.uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(state_.layout.offset_digits, '0');
    // Digits are filled from the right, 4 bits each; 0x1a2 with 8 digits gives "000001a2", and
    // bits beyond the width are dropped.
    for (std::size_t i = text.size(); i-- > 0; offset >>= 4) text[i] = digits[offset & 15];
    return text;
  }

  bool matched(std::uint64_t offset) const {
    const std::optional<Match>& match = state_.match;
    // Tests the half-open range by subtraction, so offset plus size is never formed; a size of 0
    // matches nothing.
    return match && offset >= match->offset && offset - match->offset < match->size;
  }

  void drawByte(std::uint16_t row, std::size_t i, std::uint8_t byte, std::uint8_t slot,
                std::uint64_t offset) {
    const bool cursor = offset == state_.cursor;
    const char* digits = look_.uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    const char hex[2] = {digits[byte >> 4], digits[byte & 15]};
    CellStyle style;
    if (look_.color) style.text = look_.palette[slot];
    style.reverse = cursor;
    style.underline = matched(offset);
    frame_.text(hexColumn(state_.layout, i), row, std::string_view(hex, 2), style);
    const bool printable = byte >= 0x20 && byte <= 0x7e;
    const char ascii = printable ? static_cast<char>(byte) : '.';
    CellStyle ascii_style = printable ? style : dim_;
    ascii_style.reverse = cursor;
    ascii_style.underline = style.underline;
    frame_.text(asciiColumn(state_.layout, i), row, std::string_view(&ascii, 1), ascii_style);
  }

  const ViewState& state_;
  const ViewLook& look_;
  screen::Frame& frame_;
  CellStyle dim_{};
};

}  // namespace

void drawDumpPanel(const ViewState& state, ViewSource& source, const ViewLook& look,
                   screen::Frame& frame) {
  const ScreenBytes shown = readScreen(state, source);
  LineDrawer line(state, look, frame);
  const std::size_t per_line = state.layout.bytes_per_line;
  for (std::uint16_t row = 0; row < state.layout.dump_rows; ++row) {
    const std::size_t first = row * per_line;
    // The first line is drawn for an empty input too, so the layout shows.
    if (first >= shown.bytes.size() && row > 0) break;
    // A partial last row draws only its remaining bytes; a count of 0 happens only on row 0 when
    // nothing was read.
    const std::size_t count =
        first < shown.bytes.size() ? std::min(per_line, shown.bytes.size() - first) : 0;
    line.draw(row, state.top + first, shown.bytes.data() + first, shown.slots.data() + first,
              count);
  }
}

}  // namespace lumo
