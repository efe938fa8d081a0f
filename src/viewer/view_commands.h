#pragma once

#include "term/input_event.h"
#include "viewer/key_table.h"
#include "viewer/view_state.h"

namespace lumo {

/// Does what `command` asks of the state.
void apply(ViewState& state, Command command);

/// Takes one key: into the prompt while one is open, else through the key
/// table. Any key clears the message of the key before.
void handleKey(ViewState& state, const term::KeyEvent& key);

/// Takes a mouse report: the wheel moves the cursor three lines.
void handleMouse(ViewState& state, const term::MouseEvent& mouse);

}  // namespace lumo
