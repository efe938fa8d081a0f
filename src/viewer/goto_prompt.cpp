/*
 * Turns the text typed at the `:` prompt into a cursor offset. It parses with the byte-count rules
 * that --skip uses, then applies a leading sign as a distance from the cursor. Every accepted
 * result passes through inside, which refuses an offset at or past `size`.
 */
#include "viewer/goto_prompt.h"

#include <optional>

#include "cli/byte_count.h"
#include "core/checked_add.h"
#include "viewer/backquoted.h"
#include "viewer/offset_text.h"

namespace lumo {
namespace {

GotoTarget refused(std::string why) { return {false, 0, std::move(why)}; }

GotoTarget inside(std::uint64_t offset, std::uint64_t size) {
  if (offset >= size) {
    return refused(hexOffset(offset) + " is past the end (" + std::to_string(size) + " bytes)");
  }
  return {true, offset, {}};
}

}  // namespace

GotoTarget gotoTarget(std::string_view text, std::uint64_t cursor, std::uint64_t size) {
  const bool forward = text.starts_with('+');
  // "+-5" is no offset, as "--5" is none after --skip.
  const ParsedByteCount parsed = parseByteCount(forward ? text.substr(1) : text);
  if (parsed.problem == ParsedByteCount::Problem::TooLarge) {
    return refused(backquoted(text) + " is past 2^64");
  }
  // A parse with from_end set after a `+` is refused, so "+-5" is no offset.
  if (parsed.problem != ParsedByteCount::Problem::None || (forward && parsed.count.from_end)) {
    return refused(backquoted(text) + " is not an offset");
  }
  const ByteCount* count = &parsed.count;
  if (count->from_end) {
    // Cursor 0x100 with "-0x101" would go below zero, so it is refused before subtracting.
    if (count->value > cursor) return refused("that is before the start of the file");
    return inside(cursor - count->value, size);
  }
  if (!forward) return inside(count->value, size);
  // checkedAdd gives no value on overflow, as for "+18446744073709551615" from cursor 0x100.
  const std::optional<std::uint64_t> ahead = checkedAdd(cursor, count->value);
  if (!ahead) return refused("that is past the end (" + std::to_string(size) + " bytes)");
  return inside(*ahead, size);
}

}  // namespace lumo
