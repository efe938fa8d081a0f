/*
 * Implements the bracket and brace moves over the source's structures; each one climbs parent
 * links outward until a move is found and otherwise leaves a message.
 */
#include "viewer/structure_moves.h"

namespace lumo {

void stepStructure(ViewState& state, const ViewSource& source, bool forward) {
  const std::span<const ViewStructure> all = source.structures();
  const std::optional<std::uint32_t> innermost = source.innermostAt(state.cursor);
  // With no structure around the cursor, the walk starts at the top level.
  std::uint32_t parent = innermost ? all[*innermost].parent : kNoStructure;
  // Past the last of its level, the walk goes on at the level above, so
  // that repeated presses reach every structure.
  for (;;) {
    const std::optional<std::uint32_t> to = source.siblingStart(parent, state.cursor, forward);
    if (to) {
      jumpTo(state, all[*to].offset);
      return;
    }
    if (parent == kNoStructure) break;
    parent = all[parent].parent;
  }
  state.message = forward ? "no later structure here" : "no earlier structure here";
}

void enclosingEdge(ViewState& state, const ViewSource& source, bool to_end) {
  const std::span<const ViewStructure> all = source.structures();
  std::optional<std::uint32_t> at = source.innermostAt(state.cursor);
  while (at) {
    const ViewStructure& s = all[*at];
    const std::uint64_t edge = to_end ? s.end - 1 : s.offset;
    // An edge already under the cursor sends the walk to the parent: from 23, the last byte of
    // entry 0, `}` goes to 47, the table's last byte.
    if (edge != state.cursor) {
      jumpTo(state, edge);
      return;
    }
    at = s.parent == kNoStructure ? std::nullopt : std::optional<std::uint32_t>(s.parent);
  }
  state.message =
      to_end ? "no structure ends after the cursor" : "no structure starts before the cursor";
}

}  // namespace lumo
