/*
 * Looks up the structure list that a ViewSource gives through structures(): the innermost
 * structure holding an offset, the next or previous sibling start under a parent, and the
 * structures that a name or a decimal index picks. Each lookup is a linear pass, and the first two
 * rely on the list being ordered by offset with each container before what it holds.
 */
#include "viewer/view_source.h"

#include <charconv>

namespace lumo {
namespace {

// Only decimal digits count; an empty value is not a number, so it goes on to the name search.
bool allDigits(std::string_view value) {
  if (value.empty()) return false;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The innermost is the last holder in the list's order, since a container
// comes before what it holds.
std::optional<std::uint32_t> ViewSource::innermostAt(std::uint64_t offset) const {
  const std::span<const ViewStructure> all = structures();
  std::optional<std::uint32_t> innermost;
  // The loop stops at the first structure starting past `offset`, which relies on the offset
  // order.
  for (std::size_t i = 0; i < all.size() && all[i].offset <= offset; ++i) {
    // `end` is exclusive, so a structure of offset 16 and end 24 holds 16 through 23.
    if (offset < all[i].end) innermost = static_cast<std::uint32_t>(i);
  }
  return innermost;
}

std::optional<std::uint32_t> ViewSource::siblingStart(std::uint32_t parent, std::uint64_t from,
                                                      bool forward) const {
  const std::span<const ViewStructure> all = structures();
  std::optional<std::uint32_t> found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ViewStructure& s = all[i];
    // Other parents' children and empty structures are never a step target.
    if (s.parent != parent || s.empty()) continue;
    // Forward returns the first start after `from`; backward keeps the last start before it and
    // stops at the first one at or past it.
    if (forward && s.offset > from) return static_cast<std::uint32_t>(i);
    if (!forward && s.offset < from) found = static_cast<std::uint32_t>(i);
    if (!forward && s.offset >= from) break;
  }
  return found;
}

std::vector<std::uint32_t> ViewSource::structuresNamed(std::string_view value) const {
  const std::span<const ViewStructure> all = structures();
  std::vector<std::uint32_t> found;
  if (allDigits(value)) {
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // An index past the list, or one too big for 32 bits so that from_chars reports out of range,
    // gives no match.
    if (error == std::errc() && end == value.data() + value.size() && number < all.size()) {
      found.push_back(number);
    }
    return found;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Unnamed structures never match, even when the value is empty.
    if (!all[i].name.empty() && all[i].name == value)
      found.push_back(static_cast<std::uint32_t>(i));
  }
  return found;
}

}  // namespace lumo
