#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

/// Where a `:` line sends the cursor, or why it cannot.
struct GotoTarget {
  bool ok = false;
  std::uint64_t offset = 0;  // ok
  std::string why;           // !ok: the status line's message
};

/// Reads what `:` was given: an offset as `--skip` takes it ("0x40",
/// "1MiB"), or, with a sign first, a distance from the cursor ("+0x100",
/// "-16"). The offset must lie inside an input of `size` bytes.
GotoTarget gotoTarget(std::string_view text, std::uint64_t cursor, std::uint64_t size);

}  // namespace lumo
