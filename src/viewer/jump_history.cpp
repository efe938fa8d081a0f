#include <cstddef>

#include "viewer/view_state.h"

namespace lumo {
namespace {

// Enough to retrace a session; older jumps are forgotten so the history
// stays small however long the viewer runs.
constexpr std::size_t kMostJumps = 1000;

void remember(std::vector<std::uint64_t>& jumps, std::uint64_t offset) {
  if (jumps.size() == kMostJumps) jumps.erase(jumps.begin());
  jumps.push_back(offset);
}

}  // namespace

void jumpTo(ViewState& state, std::uint64_t offset) {
  const std::uint64_t from = state.cursor;
  moveCursor(state, offset);
  if (state.cursor == from) return;
  remember(state.history.back, from);
  state.history.ahead.clear();
}

void goBack(ViewState& state) {
  if (state.history.back.empty()) {
    state.message = "no earlier jump";
    return;
  }
  remember(state.history.ahead, state.cursor);
  moveCursor(state, state.history.back.back());
  state.history.back.pop_back();
}

void goAhead(ViewState& state) {
  if (state.history.ahead.empty()) {
    state.message = "no later jump";
    return;
  }
  remember(state.history.back, state.cursor);
  moveCursor(state, state.history.ahead.back());
  state.history.ahead.pop_back();
}

}  // namespace lumo
