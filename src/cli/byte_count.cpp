#include "cli/byte_count.h"

#include <array>
#include <charconv>
#include <limits>

namespace lumo {
namespace {

using Problem = ParsedByteCount::Problem;

struct UnitLetter {
  char letter;
  unsigned power;
};

// The unit letters of `head -c`, lower case only where it takes them.
constexpr std::array<UnitLetter, 6> kUnitLetters = {{
    {'K', 1},
    {'k', 1},
    {'M', 2},
    {'m', 2},
    {'G', 3},
    {'T', 4},
}};

// The factor of the unit that ends `text` (removed from it), 1 for none, or
// 0 when the end looks like no unit but holds a unit's parts.
std::uint64_t takeUnit(std::string_view& text) {
  std::uint64_t base = 1024;
  std::size_t suffix = 1;
  if (text.ends_with("iB")) {
    suffix = 3;
  } else if (text.ends_with("B")) {
    base = 1000;
    suffix = 2;
  }
  if (text.size() <= suffix) return suffix == 1 ? 1 : 0;
  const char letter = text[text.size() - suffix];
  for (const UnitLetter& unit : kUnitLetters) {
    if (unit.letter != letter) continue;
    std::uint64_t factor = 1;
    for (unsigned i = 0; i < unit.power; ++i) factor *= base;
    text.remove_suffix(suffix);
    return factor;
  }
  return suffix == 1 ? 1 : 0;
}

}  // namespace

ParsedByteCount parseByteCount(std::string_view text) {
  ParsedByteCount parsed;
  if (!text.empty() && text[0] == '-') {
    parsed.count.from_end = true;
    text.remove_prefix(1);
  }
  const std::uint64_t factor = takeUnit(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would take a sign of its own; the sign was handled above.
  if (factor == 0 || text.empty() || text[0] == '-' || text[0] == '+') {
    parsed.problem = Problem::NotACount;
    return parsed;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (end != text.data() + text.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    parsed.problem = Problem::NotACount;
  } else if (error == std::errc::result_out_of_range ||
             value > std::numeric_limits<std::uint64_t>::max() / factor) {
    parsed.problem = Problem::TooLarge;
  } else {
    parsed.count.value = value * factor;
  }
  return parsed;
}

}  // namespace lumo
