#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewer/key_table.h"
#include "viewer/view_source.h"
#include "viewer/view_state.h"

namespace lumo {

/// A line of the tree: a structure shown, how deep it is nested, and
/// whether it holds others (that open and fold).
struct TreeRow {
  std::uint32_t number = 0;
  std::uint16_t depth = 0;
  bool has_children = false;
};

/// The structures the tree shows, in the list's order: the top level, and
/// the children of each opened structure whose parents are shown.
std::vector<TreeRow> treeRows(const ViewSource& source, const TreeState& tree);

/// The first row to show of `rows` in `height` lines: `top`, moved just
/// enough that the selected structure is shown.
std::size_t treeTop(const std::vector<TreeRow>& rows, const TreeState& tree, std::size_t height);

/// `t`: shows the tree with the keys in it; from the dump, gives the keys
/// to the tree shown; from the tree, hides it.
void toggleTree(ViewState& state);

/// Selects the innermost structure around the cursor, opening what holds
/// it, so the tree follows the dump. Nothing while the tree is hidden.
void followCursorInTree(ViewState& state, const ViewSource& source);

/// Whether `command` is one of the tree's own keys.
bool isTreeCommand(Command command);

/// Does a tree key: moves the selection, opens or folds, moves the cursor
/// to the selected structure's start (a jump), or gives the keys back.
void applyTreeCommand(ViewState& state, Command command, const ViewSource& source);

/// A click on the tree's `row`: selects the structure there, gives the
/// keys to the tree and moves the cursor to the structure's start.
void clickTree(ViewState& state, const ViewSource& source, std::uint16_t row);

}  // namespace lumo
