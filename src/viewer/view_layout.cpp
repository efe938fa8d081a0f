#include "viewer/view_layout.h"

#include <algorithm>

#include "viewer/inspector.h"

namespace lumo {
namespace {

// Enough hexadecimal digits for every offset of the input, at least eight
// as in the dump.
std::uint16_t offsetDigits(std::uint64_t size) {
  std::uint16_t digits = 8;
  const std::uint64_t last = size == 0 ? 0 : size - 1;
  while (digits < 16 && (last >> (4 * digits)) != 0) ++digits;
  return digits;
}

constexpr std::uint16_t kStatusRows = 1;
constexpr std::uint16_t kFewestDumpRows = 3;
// A separator and seven characters: at 80 columns the tree fits beside a
// dump of 16 bytes a line with eight offset digits.
constexpr std::uint16_t kFewestTreeColumns = 8;

}  // namespace

std::uint16_t dumpLineWidth(std::uint16_t bytes, std::uint16_t digits) {
  // "OFFSET | " + two digits a byte and a space after each pair + "| " +
  // one character a byte + " |".
  return static_cast<std::uint16_t>(digits + 3 + 2 * bytes + bytes / 2 + 2 + bytes + 2);
}

std::uint16_t hexColumn(const ViewLayout& layout, std::size_t i) {
  return static_cast<std::uint16_t>(layout.offset_digits + 3 + 2 * i + i / 2);
}

std::uint16_t asciiColumn(const ViewLayout& layout, std::size_t i) {
  const std::size_t bytes = layout.bytes_per_line;
  return static_cast<std::uint16_t>(hexColumn(layout, 0) + 2 * bytes + bytes / 2 + 2 + i);
}

std::optional<std::uint16_t> byteAtColumn(const ViewLayout& layout, std::uint16_t column) {
  const std::uint16_t bytes = layout.bytes_per_line;
  if (column >= asciiColumn(layout, 0) && column < asciiColumn(layout, bytes)) {
    return static_cast<std::uint16_t>(column - asciiColumn(layout, 0));
  }
  if (column < hexColumn(layout, 0)) return std::nullopt;
  // Each pair of bytes takes five columns: four digits and a space.
  const int in_hex = column - hexColumn(layout, 0);
  const int pair = in_hex / 5;
  const int within = in_hex % 5;
  if (within == 4 || pair >= bytes / 2) return std::nullopt;
  return static_cast<std::uint16_t>(2 * pair + within / 2);
}

ViewLayout layoutFor(std::uint16_t columns, std::uint16_t rows, std::uint64_t size, bool inspector,
                     bool tree) {
  ViewLayout layout;
  layout.columns = columns;
  layout.rows = rows;
  layout.offset_digits = offsetDigits(size);
  const std::uint16_t fewest_bytes = 2;
  const std::uint16_t tree_room =
      tree && dumpLineWidth(fewest_bytes, layout.offset_digits) + kFewestTreeColumns <= columns
          ? kFewestTreeColumns
          : 0;
  layout.bytes_per_line = 16;
  while (layout.bytes_per_line > fewest_bytes &&
         dumpLineWidth(layout.bytes_per_line, layout.offset_digits) + tree_room > columns) {
    layout.bytes_per_line = static_cast<std::uint16_t>(layout.bytes_per_line / 2);
  }
  if (tree_room > 0) {
    layout.tree_column = dumpLineWidth(layout.bytes_per_line, layout.offset_digits);
    layout.tree_columns = static_cast<std::uint16_t>(columns - layout.tree_column);
  }
  if (dumpLineWidth(layout.bytes_per_line, layout.offset_digits) > columns || rows <= kStatusRows) {
    return layout;
  }
  layout.dump_rows = static_cast<std::uint16_t>(rows - kStatusRows);
  static const auto kReadings = static_cast<std::uint16_t>(inspect({}).size());
  if (inspector && layout.dump_rows >= kReadings + kFewestDumpRows) {
    layout.inspector_rows = kReadings;
    layout.dump_rows = static_cast<std::uint16_t>(layout.dump_rows - kReadings);
  }
  return layout;
}

}  // namespace lumo
