#pragma once

#include <cstdint>

#include "term/input_event.h"

namespace lumo::term {

/// The key a control character (0x00-0x1f, 0x7f) stands for, the same from
/// a terminal's bytes and a console's records: Tab, Enter, Backspace and
/// Escape by their names, the rest as Ctrl with their letter.
InputEvent controlKeyEvent(std::uint8_t code);

}  // namespace lumo::term
