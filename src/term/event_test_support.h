/*
 * Gives the decoder tests a readable gtest printout of an InputEvent, field by field, and a
 * shorthand for building mouse events from plain ints.
 */
#pragma once

// For the tests of the decoders.

#include <cstdint>
#include <ostream>

#include "term/input_event.h"

namespace lumo::term {

/// Readable failures: the event's fields rather than its bytes.
inline void PrintTo(const InputEvent& e, std::ostream* out) {
  *out << "{kind " << static_cast<int>(e.kind) << " key " << static_cast<int>(e.key.key) << " U+"
       << std::hex << static_cast<std::uint32_t>(e.key.codepoint) << std::dec << " mod "
       << int{e.key.modifiers} << " mouse " << static_cast<int>(e.mouse.action) << "/"
       << static_cast<int>(e.mouse.button) << " at " << e.mouse.column << "," << e.mouse.row
       << " mod " << int{e.mouse.modifiers} << "}";
}

// Narrows int cells to uint16 and defaults modifiers to none, so mouseAt(Press, Left, 0, 0) is an
// unmodified click at the top-left cell.
inline MouseEvent mouseAt(MouseAction action, MouseButton button, int column, int row,
                          std::uint8_t modifiers = 0) {
  return {action, button, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row),
          modifiers};
}

}  // namespace lumo::term
