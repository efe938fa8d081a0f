#pragma once

#include <cstdint>
#include <string_view>

#include "core/window_spec.h"

namespace lumo {

/// A byte count as read from the command line, or why it is not one.
struct ParsedByteCount {
  enum class Problem : std::uint8_t { None, NotACount, TooLarge };
  ByteCount count;
  Problem problem = Problem::None;
};

/// Reads a byte count as `--skip` and `--length` take it, with the units of
/// `head -c`: an optional "-", then decimal digits or "0x" and hexadecimal
/// digits, then optionally a unit letter K, M, G or T (k and m too) alone or
/// with "iB" (powers of 1024) or with "B" (powers of 1000). Nothing else, no
/// spaces; a well-formed value past 2^64 - 1 is TooLarge.
ParsedByteCount parseByteCount(std::string_view text);

/// Whether an argument after `--skip` or `--length` is its value though it
/// starts with "-": a minus sign followed by a digit.
inline bool looksNegativeNumber(std::string_view text) {
  return text.size() >= 2 && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

}  // namespace lumo
