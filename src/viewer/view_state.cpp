/*
 * Keeps the cursor and the top line of a view within the input and on the screen. The layout gives
 * bytes per line and rows, and lastTop and follow derive the scroll limits from them. openView
 * sets the layout through resize before it places the cursor, so the limits hold from the start.
 * moveCursor and resize end in follow, but scrollLines moves only the top and can leave the cursor
 * off screen.
 */
#include "viewer/view_state.h"

#include <algorithm>

namespace lumo {
namespace {

std::uint64_t lineBytes(const ViewState& state) { return state.layout.bytes_per_line; }

std::uint64_t screenBytes(const ViewState& state) {
  // At least one row counts, so that screenBytes minus one line below never wraps below zero.
  return std::uint64_t{std::max<std::uint16_t>(state.layout.dump_rows, 1)} * lineBytes(state);
}

// The lowest top that still fills the screen with lines, or 0.
std::uint64_t lastTop(const ViewState& state) {
  // With 16 bytes a line, 4 rows and 100 bytes: the last line starts at 96, the 48 bytes of three
  // lines fit above it, so the result is 48.
  const std::uint64_t last_line = lineStart(state, lastOffset(state));
  const std::uint64_t above = screenBytes(state) - lineBytes(state);
  return last_line > above ? last_line - above : 0;
}

// Scrolls just enough that the cursor's line is on the screen.
void follow(ViewState& state) {
  const std::uint64_t line = lineStart(state, state.cursor);
  // Snapping the top to a line start first keeps the difference below a whole number of lines.
  state.top = lineStart(state, state.top);
  if (line < state.top) state.top = line;
  const std::uint64_t above = screenBytes(state) - lineBytes(state);
  if (line - state.top > above) state.top = line - above;
}

}  // namespace

ViewState openView(std::uint64_t size, std::uint64_t cursor, std::uint16_t columns,
                   std::uint16_t rows) {
  ViewState state;
  state.size = size;
  resize(state, columns, rows);
  moveCursor(state, cursor);
  return state;
}

void resize(ViewState& state, std::uint16_t columns, std::uint16_t rows) {
  state.layout = layoutFor(columns, rows, state.size, state.inspector, state.tree.shown);
  // A taller screen can lower the scroll limit, so the top is clamped before follow brings the
  // cursor back into view.
  state.top = std::min(state.top, lastTop(state));
  follow(state);
}

std::uint64_t lastOffset(const ViewState& state) { return state.size == 0 ? 0 : state.size - 1; }

std::uint64_t lineStart(const ViewState& state, std::uint64_t offset) {
  return offset - offset % lineBytes(state);
}

void moveCursor(ViewState& state, std::uint64_t offset) {
  state.cursor = std::min(offset, lastOffset(state));
  follow(state);
}

void scrollLines(ViewState& state, std::int64_t lines) {
  const std::uint64_t top = lineStart(state, state.top);
  if (lines < 0) {
    // Writing -lines as -(lines+1)+1 keeps the smallest int64 from overflowing; for -3 it gives 3.
    const std::uint64_t back = static_cast<std::uint64_t>(-(lines + 1)) + 1;
    state.top = top / lineBytes(state) > back ? top - back * lineBytes(state) : 0;
  } else {
    const std::uint64_t ahead = static_cast<std::uint64_t>(lines);
    // The lines left before lastTop; a top already past it gives 0, so scrolling down never moves
    // it further.
    const std::uint64_t most = (lastTop(state) - std::min(top, lastTop(state))) / lineBytes(state);
    state.top = top + std::min(ahead, most) * lineBytes(state);
  }
}

}  // namespace lumo
