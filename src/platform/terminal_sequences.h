#pragma once

#include <string_view>

// The escape sequences that take a terminal over and give it back, the same
// for every platform's implementation. Only src/platform includes this.
namespace lumo::platform::sequences {

/// The alternate screen (its own saved cursor), the cursor hidden.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l";
/// Mouse presses, releases, drags and the wheel as SGR reports, and
/// bracketed paste, so that a paste cannot read as keys.
inline constexpr std::string_view kEnterInput = "\x1b[?1002h\x1b[?1006h\x1b[?2004h";
/// Each of the above switched off in reverse order, the style reset first.
inline constexpr std::string_view kLeaveInput = "\x1b[?2004l\x1b[?1006l\x1b[?1002l";
inline constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace lumo::platform::sequences
