#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/input_event.h"
#include "viewer/view_state.h"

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

/// Takes a key while the prompt is open: characters are typed, Backspace
/// takes one back (and closes an empty prompt), Esc and Ctrl-C close it,
/// Enter goes to the offset or says why not in the message, keeping the
/// cursor.
void promptKey(ViewState& state, const term::KeyEvent& key);

}  // namespace lumo
