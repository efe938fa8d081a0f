#pragma once

#include <string_view>

#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Tab at the `s` prompt: completes the typed name to the one structure
/// name that starts so, or as far as all such names agree; the names left
/// to choose from, or that none starts so, go in the prompt's hint.
void completeSection(Prompt& prompt, const ViewSource& source);

/// Enter at the `s` prompt: jumps to the start of the structure `text`
/// names or numbers; an unknown name, or one that several structures
/// have (with their numbers), is said in the message instead.
void gotoSection(ViewState& state, const ViewSource& source, std::string_view text);

}  // namespace lumo
