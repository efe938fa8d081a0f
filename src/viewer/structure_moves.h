#pragma once

#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// `]` and `[`: jumps to the start of the next (`forward`) or previous
/// structure beside the innermost one around the cursor (among the top
/// level when there is none); past the last (or first) of that level, at
/// the level above. From inside a structure, `[` first goes to its own
/// start. Says so when there is none that way.
void stepStructure(ViewState& state, const ViewSource& source, bool forward);

/// `{` and `}`: jumps to the first (`!to_end`) or last byte of the
/// innermost structure around the cursor; when the cursor is already
/// there, of the structure that holds that one, and so on outward.
void enclosingEdge(ViewState& state, const ViewSource& source, bool to_end);

}  // namespace lumo
