#pragma once

#include <cstdint>

#include "screen/frame.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// Draws the inspector's readings of the bytes at the cursor from `row`
/// down, one a row: the name, then the value little-endian and big-endian.
void drawInspectorPanel(const ViewState& state, ViewSource& source, std::uint16_t row,
                        screen::Frame& frame);

}  // namespace lumo
