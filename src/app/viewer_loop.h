#pragma once

#include <cstdint>

#include "app/run_error.h"
#include "viewer/view_look.h"
#include "viewer/view_source.h"

namespace lumo {

/// Takes the controlling terminal and runs the viewer on it until `q`:
/// each turn reads the keys, updates the state and writes what changed of
/// the frame in one write. The terminal is given back on every way out.
RunStatus runViewer(ViewSource& source, std::uint64_t cursor, const ViewLook& look);

}  // namespace lumo
