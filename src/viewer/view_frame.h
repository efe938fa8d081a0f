#pragma once

#include "screen/frame.h"
#include "viewer/view_look.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// The whole screen for the state: the dump, the inspector and the tree when
/// they are open,
/// the key list over them when asked for, and the status line; or one line saying the terminal is
/// too small.
screen::Frame drawView(const ViewState& state, ViewSource& source, const ViewLook& look);

}  // namespace lumo
