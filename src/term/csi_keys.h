#pragma once

#include <optional>
#include <string_view>

#include "term/input_event.h"

namespace lumo::term {

/// The event a complete control sequence stands for, from its parameter
/// bytes (such as "1;5" or "<0;12;3") and its final byte; nothing for a
/// sequence lumo does not use. `ss3` for the Esc O form.
std::optional<InputEvent> csiEvent(std::string_view parameters, char final, bool ss3);

}  // namespace lumo::term
