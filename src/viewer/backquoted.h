#pragma once

#include <string>
#include <string_view>

#include "core/printable_name.h"

namespace lumo {

/// What the user typed, escaped and in backquotes, to start a status-line
/// message: "`0xzz` is not an offset". Built by appending, as g++ 12's
/// -Wrestrict misreads `"`" + std::string` once inlined.
inline std::string backquoted(std::string_view typed) {
  std::string text = "`";
  text += printableName(typed);
  text += '`';
  return text;
}

}  // namespace lumo
