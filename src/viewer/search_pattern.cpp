/*
 * Builds search patterns from typed text or hex pairs and finds them in a byte buffer. Matching
 * anchors on one fixed byte of the pattern, lets memchr find candidates for that byte, and checks
 * the whole pattern at each candidate. findLast repeats findFirst to reach the last start.
 */
#include "viewer/search_pattern.h"

#include <cstring>

#include "core/printable_name.h"
#include "viewer/backquoted.h"

namespace lumo {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ParsedHexPattern refused(std::string why) { return {std::nullopt, std::move(why)}; }

// The byte that memchr looks for. Zeros and 0xff fill padding and sparse
// regions, so a candidate on them would stop the scan at every byte there.
std::optional<std::size_t> anchorOf(const SearchPattern& pattern) {
  // Returns the first fixed byte that is neither 0x00 nor 0xff, else the first fixed byte. For "00
  // 62" that is index 1, and an all-wildcard pattern has none.
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.any[i]) continue;
    if (!first) first = i;
    if (pattern.bytes[i] != 0x00 && pattern.bytes[i] != 0xff) return i;
  }
  return first;
}

bool matchesAt(const SearchPattern& pattern, const std::uint8_t* at) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (!pattern.any[i] && at[i] != pattern.bytes[i]) return false;
  }
  return true;
}

}  // namespace

SearchPattern textPattern(std::string_view text) {
  SearchPattern pattern;
  pattern.bytes.assign(text.begin(), text.end());
  pattern.any.assign(text.size(), false);
  pattern.shown = printableName(text);
  return pattern;
}

ParsedHexPattern hexPattern(std::string_view text) {
  SearchPattern pattern;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A digit followed by a space or by the end is refused with the whole text, so "7 f" and "7f
    // 4" both fail.
    if (i + 1 >= text.size() || text[i + 1] == ' ') {
      return refused(backquoted(text) + " has an odd digit");
    }
    const bool any = text[i] == '?' && text[i + 1] == '?';
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (!any && (high < 0 || low < 0)) {
      return refused(backquoted(text.substr(i, 2)) + " is not a hexadecimal byte");
    }
    pattern.bytes.push_back(any ? 0 : static_cast<std::uint8_t>(high * 16 + low));
    pattern.any.push_back(any);
    if (!pattern.shown.empty()) pattern.shown += ' ';
    // shown keeps the digits as typed, one space per pair, so "7F454c46" becomes "7F 45 4c 46".
    pattern.shown += text.substr(i, 2);
    i += 2;
  }
  if (pattern.bytes.empty()) return refused("no bytes to search for");
  if (!anchorOf(pattern)) return refused("a pattern of `??` only matches everywhere");
  return {std::move(pattern), {}};
}

std::optional<std::size_t> findFirst(const SearchPattern& pattern,
                                     std::span<const std::uint8_t> haystack, std::size_t from,
                                     std::size_t to) {
  const std::optional<std::size_t> anchor = anchorOf(pattern);
  if (!anchor || pattern.size() > haystack.size()) return std::nullopt;
  // Later starts leave too few bytes for a whole match: 10 bytes and a 3-byte pattern allow starts
  // up to 7.
  to = std::min(to, haystack.size() - pattern.size() + 1);
  const std::uint8_t wanted = pattern.bytes[*anchor];
  std::size_t at = from;
  while (at < to) {
    // Scanning to - at bytes from at + anchor covers the anchor byte of every start in [at, to),
    // so each hit maps back to a start that fits.
    const void* hit = std::memchr(haystack.data() + at + *anchor, wanted, to - at);
    if (hit == nullptr) return std::nullopt;
    const auto start =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - haystack.data()) - *anchor;
    if (matchesAt(pattern, haystack.data() + start)) return start;
    at = start + 1;
  }
  return std::nullopt;
}

// Scans forward and keeps the last match: memchr keeps the speed, and
// portable code has no memrchr.
std::optional<std::size_t> findLast(const SearchPattern& pattern,
                                    std::span<const std::uint8_t> haystack, std::size_t from,
                                    std::size_t to) {
  std::optional<std::size_t> last;
  // Each search resumes one past the previous match, so overlapping matches count and each match
  // costs one findFirst.
  for (std::optional<std::size_t> at = findFirst(pattern, haystack, from, to); at;
       at = findFirst(pattern, haystack, *at + 1, to)) {
    last = at;
  }
  return last;
}

}  // namespace lumo
