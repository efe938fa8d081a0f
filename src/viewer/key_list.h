#pragma once

#include <string>
#include <vector>

#include "screen/frame.h"
#include "term/input_event.h"
#include "viewer/view_state.h"

namespace lumo {

/// The name of a key as the key list writes it: "h", "Space", "Ctrl-L",
/// "PgDn".
std::string keyName(const term::KeyEvent& key);

/// One line for each command of the key table, in its order: the command's
/// keys, then what it does. Made from the table, so it always agrees with
/// the keys.
std::vector<std::string> keyListLines();

/// Draws the key list over the panels, in as many columns as the width
/// holds; a last line says when some did not fit.
void drawKeyList(const ViewState& state, screen::Frame& frame);

}  // namespace lumo
