#pragma once

#include <string>
#include <string_view>

#include "core/printable_name.h"

namespace lumo {

/// Text already fit to show, in backquotes. Built by appending to a new
/// string, as g++ 12's -Wrestrict misreads `"`" + std::string` and an
/// assignment of a literal to a used string once they are inlined.
inline std::string backquotedShown(std::string_view shown) {
  std::string text;
  text.reserve(shown.size() + 2);
  text += '`';
  text += shown;
  text += '`';
  return text;
}

/// What the user typed, escaped and in backquotes, to start a status-line
/// message: "`0xzz` is not an offset".
inline std::string backquoted(std::string_view typed) {
  return backquotedShown(printableName(typed));
}

}  // namespace lumo
