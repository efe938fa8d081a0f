#pragma once

#include "viewer/search_pattern.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Starts a search for `pattern`: forward from the byte after the cursor,
/// or backward from the byte before it, wrapping at the end of the input.
/// It runs in continueSearch(); a search still running is dropped.
void startSearch(ViewState& state, SearchPattern pattern, bool forward);

/// Starts the last search again from the cursor, in its direction or
/// (`reverse`) the other way; says so when there was none.
void repeatSearch(ViewState& state, bool reverse);

/// Runs one piece of the search. At its end, jumps to the match, or says
/// that the pattern is not there; a search that wrapped says so.
void continueSearch(ViewState& state, ViewSource& source);

/// Stops the search still running, keeping the cursor, and says so.
void cancelSearch(ViewState& state);

}  // namespace lumo
