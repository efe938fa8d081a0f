#pragma once

#include "term/input_event.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Takes a key while the prompt is open: characters are typed, Backspace
/// takes one back (and closes an empty prompt), Esc and Ctrl-C close it.
/// Enter closes it and does what it was opened for: goes to the offset of
/// a `:` line, starts the search of a `/` or `\` line, or goes to the
/// structure of an `s` line, where Tab completes names; what it cannot do
/// it says in the message, keeping the cursor.
void promptKey(ViewState& state, const term::KeyEvent& key, const ViewSource& source);

}  // namespace lumo
