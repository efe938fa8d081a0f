/*
 * Paints the tree into the frame beside the dump, taking its rows and scroll position from the
 * structure tree code so that drawing and key handling agree on what each line shows.
 */
#include "viewer/tree_panel.h"

#include <string>

#include "core/printable_name.h"
#include "viewer/structure_tree.h"

namespace lumo {
namespace {

constexpr std::string_view kSeparator = "\xe2\x94\x82";  // │
constexpr std::string_view kFolded = "\xe2\x96\xb8 ";    // ▸
constexpr std::string_view kOpened = "\xe2\x96\xbe ";    // ▾

std::string rowText(const TreeRow& row, const ViewStructure& structure, bool opened) {
  // Two spaces per level, then a marker or two spaces so leaves line up: entry 0 at depth 1
  // becomes four spaces and `2 entry 0`.
  std::string text(2u * row.depth, ' ');
  if (row.has_children) {
    text += opened ? kOpened : kFolded;
  } else {
    text += "  ";
  }
  text += std::to_string(row.number) + " " + escapedName(structure.label);
  return text;
}

}  // namespace

void drawTreePanel(const ViewState& state, const ViewSource& source, screen::Frame& frame) {
  const ViewLayout& layout = state.layout;
  const TreeState& tree = state.tree;
  const std::vector<TreeRow> rows = treeRows(source, tree);
  const std::size_t top = treeTop(rows, tree, layout.dump_rows);
  const auto text_column = static_cast<std::uint16_t>(layout.tree_column + 1);
  screen::CellStyle selected;
  (tree.focused ? selected.reverse : selected.underline) = true;
  for (std::uint16_t line = 0; line < layout.dump_rows; ++line) {
    // The separator is drawn on every dump line, including those under the last row.
    frame.text(layout.tree_column, line, kSeparator, {});
    const std::size_t at = top + line;
    if (at >= rows.size()) continue;
    const std::uint32_t number = rows[at].number;
    // The flags may be shorter than the list when nothing has sized them yet.
    const bool opened = number < tree.open.size() && tree.open[number];
    frame.text(text_column, line, rowText(rows[at], source.structures()[number], opened), {});
    if (number == tree.selected) {
      frame.restyle(text_column, line, static_cast<std::uint16_t>(layout.tree_columns - 1),
                    selected);
    }
  }
}

}  // namespace lumo
