#pragma once

#include "term/input_event.h"
#include "viewer/key_table.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Does what `command` asks of the state, reading `source` where it needs
/// bytes.
void apply(ViewState& state, Command command, ViewSource& source);

/// Takes one key: any key closes the key list; into the prompt while one is
/// open; Esc stops a running search; else through the key table (the
/// tree's keys first while it has them). Any key clears the message of the
/// key before; the tree follows where a key moved the cursor.
void handleKey(ViewState& state, const term::KeyEvent& key, ViewSource& source);

/// Takes a mouse report: the wheel moves the cursor three lines; a left
/// click on a byte of the dump, in the hex or the text column, puts the
/// cursor there; a click on a line of the tree selects its structure and
/// puts the cursor at its start.
void handleMouse(ViewState& state, const term::MouseEvent& mouse, const ViewSource& source);

}  // namespace lumo
