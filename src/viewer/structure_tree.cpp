/*
 * Drives the structure tree on the view state's TreeState: open flags indexed by structure number,
 * the selected number, the first shown row, and whether the tree is shown and has the keys. Rows
 * are rebuilt from the source by treeRows on each call, keys and clicks change the selection or
 * flags through them, and each change ends by recomputing the top row so the selection stays
 * visible. The flags are sized to the structure count before any indexing by number.
 */
#include "viewer/structure_tree.h"

#include <algorithm>

namespace lumo {
namespace {

void sizeOpen(TreeState& tree, std::size_t count) {
  // Existing flags are kept; new structures start folded.
  if (tree.open.size() != count) tree.open.resize(count, false);
}

std::optional<std::size_t> selectedRow(const std::vector<TreeRow>& rows, const TreeState& tree) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].number == tree.selected) return i;
  }
  // Nothing is returned when the selection is none or sits inside a folded structure.
  return std::nullopt;
}

void keepInView(ViewState& state, const ViewSource& source) {
  state.tree.top = treeTop(treeRows(source, state.tree), state.tree, state.layout.dump_rows);
}

void moveSelection(ViewState& state, const std::vector<TreeRow>& rows, bool down) {
  if (rows.empty()) return;
  const std::optional<std::size_t> at = selectedRow(rows, state.tree);
  std::size_t to = 0;
  // A selection not among the rows restarts at the first row; moves clamp at both ends, so extra
  // presses change nothing.
  if (at) to = down ? std::min(*at + 1, rows.size() - 1) : (*at > 0 ? *at - 1 : 0);
  state.tree.selected = rows[to].number;
}

void openOrDescend(ViewState& state, const std::vector<TreeRow>& rows) {
  const std::optional<std::size_t> at = selectedRow(rows, state.tree);
  if (!at || !rows[*at].has_children) return;
  // The next row exists: a child is shown only after its parent has been shown, so it always comes
  // after it.
  if (state.tree.open[rows[*at].number]) {
    state.tree.selected = rows[*at + 1].number;  // its first child, shown under it
  } else {
    state.tree.open[rows[*at].number] = true;
  }
}

void foldOrAscend(ViewState& state, const ViewSource& source) {
  const std::uint32_t at = state.tree.selected;
  if (at == kNoStructure) return;
  // An opened structure folds first; a folded one or a leaf moves the selection to its parent, and
  // a top-level one stays.
  if (state.tree.open[at]) {
    state.tree.open[at] = false;
  } else if (source.structures()[at].parent != kNoStructure) {
    state.tree.selected = source.structures()[at].parent;
  }
}

void goToSelected(ViewState& state, const ViewSource& source) {
  if (state.tree.selected == kNoStructure) return;
  jumpTo(state, source.structures()[state.tree.selected].offset);
}

}  // namespace

std::vector<TreeRow> treeRows(const ViewSource& source, const TreeState& tree) {
  const std::span<const ViewStructure> all = source.structures();
  std::vector<bool> shown(all.size(), false);
  std::vector<std::uint16_t> depth(all.size(), 0);
  std::vector<bool> parent(all.size(), false);
  for (const ViewStructure& s : all) {
    if (s.parent != kNoStructure) parent[s.parent] = true;
  }
  std::vector<TreeRow> rows;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::uint32_t up = all[i].parent;
    if (up != kNoStructure) {
      // The flags may still be shorter than the list here, so a missing flag counts as folded.
      const bool opened = up < tree.open.size() && tree.open[up];
      if (!shown[up] || !opened) continue;
      depth[i] = static_cast<std::uint16_t>(depth[up] + 1);
    }
    shown[i] = true;
    rows.push_back({static_cast<std::uint32_t>(i), depth[i], parent[i]});
  }
  return rows;
}

std::size_t treeTop(const std::vector<TreeRow>& rows, const TreeState& tree, std::size_t height) {
  // A stale top is first clamped to the last row; then it scrolls just far enough, e.g. height 11,
  // selection at row 12 and top 0 gives top 2.
  std::size_t top = rows.empty() ? 0 : std::min(tree.top, rows.size() - 1);
  const std::optional<std::size_t> at = selectedRow(rows, tree);
  if (!at || height == 0) return top;
  if (*at < top) top = *at;
  if (*at >= top + height) top = *at - height + 1;
  return top;
}

void toggleTree(ViewState& state) {
  TreeState& tree = state.tree;
  // A tree shown without the keys only regains them; a hidden one is shown with them.
  if (tree.shown && tree.focused) {
    tree.shown = false;
    tree.focused = false;
  } else {
    tree.shown = true;
    tree.focused = true;
  }
  // The layout is recomputed for the same terminal size so the dump and the tree share its width.
  resize(state, state.layout.columns, state.layout.rows);
  if (tree.shown && state.layout.tree_columns == 0) {
    state.message = "the tree needs a wider terminal";
  }
}

void followCursorInTree(ViewState& state, const ViewSource& source) {
  if (!state.tree.shown) return;
  sizeOpen(state.tree, source.structures().size());
  const std::optional<std::uint32_t> innermost = source.innermostAt(state.cursor);
  state.tree.selected = innermost ? *innermost : kNoStructure;
  // Every ancestor is opened so the selection is among the rows; other structures keep their
  // flags.
  for (std::uint32_t up = innermost ? source.structures()[*innermost].parent : kNoStructure;
       up != kNoStructure; up = source.structures()[up].parent) {
    state.tree.open[up] = true;
  }
  keepInView(state, source);
}

bool isTreeCommand(Command command) {
  switch (command) {
    case Command::TreeUp:
    case Command::TreeDown:
    case Command::TreeOpen:
    case Command::TreeClose:
    case Command::TreeFold:
    case Command::TreeGo:
    case Command::TreeLeave: return true;
    default: return false;
  }
}

void applyTreeCommand(ViewState& state, Command command, const ViewSource& source) {
  sizeOpen(state.tree, source.structures().size());
  // Rows are taken before the command, so moves and opens act on what was on screen.
  const std::vector<TreeRow> rows = treeRows(source, state.tree);
  switch (command) {
    case Command::TreeUp: moveSelection(state, rows, false); break;
    case Command::TreeDown: moveSelection(state, rows, true); break;
    case Command::TreeOpen: openOrDescend(state, rows); break;
    case Command::TreeClose: foldOrAscend(state, source); break;
    case Command::TreeFold:
      if (state.tree.selected != kNoStructure) {
        state.tree.open[state.tree.selected] = !state.tree.open[state.tree.selected];
      }
      break;
    case Command::TreeGo: goToSelected(state, source); break;
    case Command::TreeLeave: state.tree.focused = false; break;
    default: break;
  }
  // Opens, folds and moves all change which rows exist or which one is selected, so the top is
  // recomputed.
  keepInView(state, source);
}

void clickTree(ViewState& state, const ViewSource& source, std::uint16_t row) {
  sizeOpen(state.tree, source.structures().size());
  const std::vector<TreeRow> rows = treeRows(source, state.tree);
  // `row` counts screen lines from the top of the tree; a line under the last row does nothing.
  const std::size_t at = treeTop(rows, state.tree, state.layout.dump_rows) + row;
  if (at >= rows.size()) return;
  state.tree.selected = rows[at].number;
  state.tree.focused = true;
  goToSelected(state, source);
  keepInView(state, source);
}

}  // namespace lumo
