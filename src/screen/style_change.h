#pragma once

#include <string>

#include "screen/cell.h"

namespace lumo::screen {

/// Appends to `out` the SGR sequences that turn style `from` into `to`:
/// only what differs, switching off an attribute with its own code (39, 49,
/// 22, 27) rather than a full reset.
void appendStyleChange(const CellStyle& from, const CellStyle& to, std::string& out);

}  // namespace lumo::screen
