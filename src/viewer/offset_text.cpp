/*
 * Writes an offset as "0x" and lower-case hex; sixteen digits hold any 64-bit value.
 */
#include "viewer/offset_text.h"

#include <array>
#include <charconv>

namespace lumo {

std::string hexOffset(std::uint64_t offset) {
  std::array<char, 16> digits{};
  char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), offset, 16).ptr;
  return "0x" + std::string(digits.data(), end);
}

}  // namespace lumo
