#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_span.h"

namespace lumo {

/// One reading of the bytes at the cursor: its name ("u16", "f64",
/// "uleb128") and its value in little- and big-endian order. A reading that
/// has one order (u8, LEB128, UTF-8) leaves `big` empty. A value that the
/// bytes left in the file cannot hold is "-".
struct InspectorRow {
  std::string_view name;
  std::string little;
  std::string big;
};

/// The most bytes any reading looks at: a 64-bit LEB128 is 10 bytes.
inline constexpr std::size_t kInspectorBytes = 10;

/// The readings of `bytes`, the bytes from the cursor to at most
/// kInspectorBytes on (fewer at the end of the file): integers of 8 to 64
/// bits, unsigned and signed; f32 and f64; ULEB128 and SLEB128; a Unix time
/// in UTC of 32 and 64 bits; the UTF-8 character that starts there. Every
/// text is printable ASCII, except a printable character read as UTF-8.
std::vector<InspectorRow> inspect(ByteSpan bytes);

}  // namespace lumo
