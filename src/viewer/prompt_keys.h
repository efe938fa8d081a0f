#pragma once

#include "term/input_event.h"
#include "viewer/view_state.h"

namespace lumo {

/// Takes a key while the prompt is open: characters are typed, Backspace
/// takes one back (and closes an empty prompt), Esc and Ctrl-C close it.
/// Enter closes it and does what it was opened for: goes to the offset of
/// a `:` line, or starts the search of a `/` or `\` line; what it cannot
/// do it says in the message, keeping the cursor.
void promptKey(ViewState& state, const term::KeyEvent& key);

}  // namespace lumo
