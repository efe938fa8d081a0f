/*
 * Starts, repeats, advances and cancels the stepwise search held in state.search. The last pattern
 * and direction are remembered so that n and N can repeat them.
 */
#include "viewer/search_commands.h"

#include "core/checked_add.h"
#include "viewer/backquoted.h"

namespace lumo {

void startSearch(ViewState& state, SearchPattern pattern, bool forward) {
  state.last_search = pattern;
  state.last_forward = forward;
  // A forward search starts one byte past the cursor, so a match at the cursor is not found again.
  const std::uint64_t origin = forward ? saturatingAdd(state.cursor, 1) : state.cursor;
  state.search.emplace(std::move(pattern), state.size, origin, forward);
}

void repeatSearch(ViewState& state, bool reverse) {
  if (!state.last_search) {
    state.message = "no search yet: / for text, \\ for bytes";
    return;
  }
  // The direction flips when reverse is set: a last search forward with reverse gives backward.
  // last_forward is restored afterwards, so N keeps going the same way each time.
  const bool forward = state.last_forward != reverse;
  const bool keep = state.last_forward;
  startSearch(state, *state.last_search, forward);
  state.last_forward = keep;  // N goes back each time, as n goes on
}

void continueSearch(ViewState& state, ViewSource& source) {
  if (!state.search) return;
  SearchRun& run = *state.search;
  const SearchStatus status = run.step(source);
  if (status == SearchStatus::Running) return;
  if (status == SearchStatus::Found) {
    state.match = Match{run.found(), run.pattern().size()};
    jumpTo(state, run.found());
    if (run.wrapped()) {
      state.message = run.forward() ? "search wrapped to the start" : "search wrapped to the end";
    }
  } else {
    state.match.reset();
    state.message = backquotedShown(run.pattern().shown) + " not found";
  }
  // Found or absent, the run is dropped, and continueSearch then does nothing until the next
  // start.
  state.search.reset();
}

void cancelSearch(ViewState& state) {
  state.search.reset();
  state.message = "search cancelled";
}

}  // namespace lumo
