#pragma once

#include "screen/frame.h"
#include "viewer/view_look.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Draws the dump's rows from the top of the frame, in the dump's line
/// layout and colors, with the cursor's byte in reverse video in both the
/// hex and the ASCII column. Reads only the bytes on the screen.
void drawDumpPanel(const ViewState& state, ViewSource& source, const ViewLook& look,
                   screen::Frame& frame);

}  // namespace lumo
