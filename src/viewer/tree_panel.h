#pragma once

#include "screen/frame.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Draws the structure tree right of the dump, one structure a line:
/// indented by nesting, ▸ folded or ▾ opened where it holds others, then
/// its `--list` number and its escaped label, cut at the right edge. The
/// selected line is reversed while the tree has the keys, else underlined.
void drawTreePanel(const ViewState& state, const ViewSource& source, screen::Frame& frame);

}  // namespace lumo
