#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumo {

/// How the screen is shared: the dump's rows and bytes a line, the
/// inspector's rows under it, and the status line at the bottom.
struct ViewLayout {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint16_t bytes_per_line = 16;
  std::uint16_t offset_digits = 8;
  std::uint16_t dump_rows = 0;       // 0: the terminal is too small for anything
  std::uint16_t inspector_rows = 0;  // 0: the inspector is hidden
  std::uint16_t tree_column = 0;     // where the tree starts, beside the dump
  std::uint16_t tree_columns = 0;    // 0: the tree is hidden

  bool tooSmall() const { return dump_rows == 0; }
  friend bool operator==(const ViewLayout&, const ViewLayout&) = default;
};

/// The width of a dump line of `bytes` bytes with an offset of `digits`
/// digits, in the dump's layout: "00000000 | 7f45 4c46 | .ELF |".
std::uint16_t dumpLineWidth(std::uint16_t bytes, std::uint16_t digits);

/// The column of the first hex digit of byte `i` of a dump line.
std::uint16_t hexColumn(const ViewLayout& layout, std::size_t i);

/// The column of the character of byte `i` of a dump line.
std::uint16_t asciiColumn(const ViewLayout& layout, std::size_t i);

/// Which byte of a dump line `column` shows, by its hex digits or its
/// character; none between them.
std::optional<std::uint16_t> byteAtColumn(const ViewLayout& layout, std::uint16_t column);

/// The layout of a terminal of `columns` x `rows` for an input of `size`
/// bytes: 16 bytes a line when they fit, else the most of 8, 4 and 2 that
/// fit, so lines never wrap. The inspector takes rows under the dump when
/// asked for and when three dump rows remain beside it. The tree, when
/// asked for, takes the columns right of the dump, fewer bytes a line
/// leaving it room; it is hidden when even the fewest leave too little.
ViewLayout layoutFor(std::uint16_t columns, std::uint16_t rows, std::uint64_t size, bool inspector,
                     bool tree = false);

}  // namespace lumo
