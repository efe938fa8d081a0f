#pragma once

#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Jumps to the offset that the word at the cursor holds, read as the
/// source's offset word. A word that runs past the end of the input, or an
/// offset past it, keeps the cursor and says why.
void follow(ViewState& state, ViewSource& source);

}  // namespace lumo
