#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

/// What a search looks for: bytes, some of which may be any byte.
struct SearchPattern {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> any;  // any[i]: bytes[i] matches every byte
  std::string shown;      // how the status line names it: "ELF", "7f 45 ?? 46"

  std::size_t size() const { return bytes.size(); }
};

/// A `/` pattern: the bytes of the text as typed.
SearchPattern textPattern(std::string_view text);

/// A `\` pattern, or why the text is none.
struct ParsedHexPattern {
  std::optional<SearchPattern> pattern;
  std::string why;
};

/// Reads pairs of hexadecimal digits, `??` for any byte, spaces anywhere
/// between pairs: "7f 45 4c 46", "7f454c46", "7f ?? 4c". An empty text,
/// an odd digit or a pattern of wildcards only is refused.
ParsedHexPattern hexPattern(std::string_view text);

/// The first start in [from, to) of a match that lies whole in `haystack`.
std::optional<std::size_t> findFirst(const SearchPattern& pattern,
                                     std::span<const std::uint8_t> haystack, std::size_t from,
                                     std::size_t to);

/// The last start in [from, to) of a match that lies whole in `haystack`.
std::optional<std::size_t> findLast(const SearchPattern& pattern,
                                    std::span<const std::uint8_t> haystack, std::size_t from,
                                    std::size_t to);

}  // namespace lumo
