/*
 * Reads the word at the cursor in the width and byte order of the source's offset word and moves
 * the cursor to the offset it holds through jumpTo, so the move enters jump history. A failure
 * sets state.message and leaves the cursor where it was.
 */
#include "viewer/follow.h"

#include <array>
#include <string>

#include "viewer/offset_text.h"

namespace lumo {
namespace {

std::uint64_t wordValue(const std::uint8_t* bytes, const OffsetWord& word) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < word.bytes; ++i) {
    // Big-endian takes the bytes in order and little-endian from the last back; 30 00 00 00 read
    // as u32 LE gives 0x30.
    const std::size_t at = word.big_endian ? i : word.bytes - 1 - i;
    value = value << 8 | bytes[at];
  }
  return value;
}

std::string wordName(const OffsetWord& word) {
  return std::string(word.bytes == 8 ? "u64" : "u32") + (word.big_endian ? " BE" : " LE");
}

}  // namespace

void follow(ViewState& state, ViewSource& source) {
  OffsetWord word = source.offsetWord();
  // Any width other than 8 is read as 4.
  if (word.bytes != 8) word.bytes = 4;
  std::array<std::uint8_t, 8> bytes{};
  // A short read means the word would run past the end; an empty input is refused before reading.
  if (state.size == 0 || source.read(state.cursor, bytes.data(), word.bytes) < word.bytes) {
    state.message = "no " + wordName(word) + " here: it would run past the end";
    return;
  }
  const std::uint64_t target = wordValue(bytes.data(), word);
  if (target >= state.size) {
    state.message = "the " + wordName(word) + " here holds " + hexOffset(target) +
                    ", past the end (" + std::to_string(state.size) + " bytes)";
    return;
  }
  jumpTo(state, target);
}

}  // namespace lumo
