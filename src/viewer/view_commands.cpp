/*
 * Turns keys and mouse reports into changes of the view state. handleKey sends a key to the key
 * list, the open prompt, a running search's cancel, or through commandFor to apply, which hands
 * each Command to a cursor move or to the search, follow, structure and tree helpers. Cursor moves
 * go through moveCursor and scrollLines. After a key or click that changed the cursor, or a key
 * that showed or hid the tree, followCursorInTree brings the tree's selection along. handleKey
 * clears the message first, so only the latest key's message is shown.
 */
#include "viewer/view_commands.h"

#include <algorithm>
#include <optional>

#include "core/checked_add.h"
#include "viewer/follow.h"
#include "viewer/prompt_keys.h"
#include "viewer/search_commands.h"
#include "viewer/structure_moves.h"
#include "viewer/structure_tree.h"

namespace lumo {
namespace {

// The byte distance of `lines` dump lines; at 16 bytes a line, 23 lines are 368 bytes, the page
// step seen in the tests.
std::uint64_t linesBytes(const ViewState& state, std::uint64_t lines) {
  return lines * state.layout.bytes_per_line;
}

// A line down, or to the last byte when the next line is shorter than the
// cursor's column.
void lineDown(ViewState& state) {
  // saturatingAdd keeps a cursor near the top of the 64-bit range from wrapping round to a small
  // offset.
  const std::uint64_t below = saturatingAdd(state.cursor, linesBytes(state, 1));
  if (below <= lastOffset(state)) {
    moveCursor(state, below);
  } else if (lineStart(state, lastOffset(state)) > lineStart(state, state.cursor)) {
    // Reached only when the last byte lies on a later line than the cursor; on the last line
    // itself the cursor stays. For example, 20 bytes at 16 a line from offset 11: below is 27,
    // past 19, and the last line starts at 16, after 0, so the cursor goes to 19.
    moveCursor(state, lastOffset(state));
  }
}

void lineUp(ViewState& state) {
  // The guard keeps the unsigned cursor from wrapping, so on the first line Up does nothing.
  if (state.cursor >= linesBytes(state, 1)) moveCursor(state, state.cursor - linesBytes(state, 1));
}

// The view and the cursor move a screen together, so the cursor keeps its
// row unless an end of the input stops it.
void pageDown(ViewState& state) {
  // The max with 1 keeps a page step nonzero even when the layout has no dump rows.
  const std::uint64_t rows = std::max<std::uint16_t>(state.layout.dump_rows, 1);
  scrollLines(state, static_cast<std::int64_t>(rows));
  // The tests show a target past the end landing on the last byte: three pages from 0 on 1000
  // bytes end at 999.
  moveCursor(state, saturatingAdd(state.cursor, linesBytes(state, rows)));
}

void pageUp(ViewState& state) {
  const std::uint64_t rows = std::max<std::uint16_t>(state.layout.dump_rows, 1);
  scrollLines(state, -static_cast<std::int64_t>(rows));
  const std::uint64_t back = linesBytes(state, rows);
  // Clamped at 0 rather than wrapping. After two pages on 1000 bytes the top is held at 640 while
  // the cursor is at 736, so PageUp leaves the top at 272 and the cursor at 368.
  moveCursor(state, state.cursor > back ? state.cursor - back : 0);
}

void lineEnd(ViewState& state) {
  // This can lie past a short last line; with 20 bytes, 16 + 15 = 31, and the tests expect the
  // cursor to end on 19.
  moveCursor(state, lineStart(state, state.cursor) + state.layout.bytes_per_line - 1);
}

// A click on a byte's hex digits or its character; elsewhere, or past
// the end of the input, it does nothing.
void click(ViewState& state, std::uint16_t column, std::uint16_t row) {
  // Rows from dump_rows down hold the inspector or the status line, which take no clicks.
  if (row >= state.layout.dump_rows) return;
  const std::optional<std::uint16_t> index = byteAtColumn(state.layout, column);
  if (!index) return;
  // For example, with the top at 640, a click on row 2 at the character column of byte 0 gives 640
  // + 32 + 0 = 672.
  const std::uint64_t offset = state.top + linesBytes(state, row) + *index;
  if (offset < state.size) moveCursor(state, offset);
}

void toggleInspector(ViewState& state) {
  state.inspector = !state.inspector;
  // A new layout at the same terminal size, so the dump gives rows to the inspector or takes them
  // back.
  resize(state, state.layout.columns, state.layout.rows);
  // layoutFor gives the inspector no rows when its readings and three dump rows do not fit; the
  // flag stays set, so this message is the only sign.
  if (state.inspector && state.layout.inspector_rows == 0) {
    state.message = "the inspector needs a taller terminal";
  }
}

// `lead` marks what the prompt is for: ':' for Goto, '/' and '\\' for the two searches, 's' for
// Section.
void openPrompt(ViewState& state, char lead) { state.prompt = Prompt{lead, {}, {}}; }

}  // namespace

void apply(ViewState& state, Command command, ViewSource& source) {
  switch (command) {
    // Unbound keys map to None, so they leave the state as it was.
    case Command::None: break;
    // Left at offset 0 stays at 0; Right relies on moveCursor to stop at the end.
    case Command::Left: moveCursor(state, state.cursor > 0 ? state.cursor - 1 : 0); break;
    case Command::Right: moveCursor(state, saturatingAdd(state.cursor, 1)); break;
    case Command::Up: lineUp(state); break;
    case Command::Down: lineDown(state); break;
    case Command::PageUp: pageUp(state); break;
    case Command::PageDown: pageDown(state); break;
    case Command::LineStart: moveCursor(state, lineStart(state, state.cursor)); break;
    case Command::LineEnd: lineEnd(state); break;
    case Command::FileStart: moveCursor(state, 0); break;
    case Command::FileEnd: moveCursor(state, lastOffset(state)); break;
    case Command::Goto: openPrompt(state, ':'); break;
    case Command::SearchText: openPrompt(state, '/'); break;
    case Command::SearchBytes: openPrompt(state, '\\'); break;
    case Command::NextMatch: repeatSearch(state, false); break;
    case Command::PreviousMatch: repeatSearch(state, true); break;
    case Command::Follow: follow(state, source); break;
    case Command::Section: openPrompt(state, 's'); break;
    case Command::PreviousStructure: stepStructure(state, source, false); break;
    case Command::NextStructure: stepStructure(state, source, true); break;
    case Command::StructureStart: enclosingEdge(state, source, false); break;
    case Command::StructureEnd: enclosingEdge(state, source, true); break;
    case Command::Back: goBack(state); break;
    case Command::Ahead: goAhead(state); break;
    case Command::Help: state.help = true; break;
    case Command::ToggleInspector: toggleInspector(state); break;
    case Command::ToggleTree: toggleTree(state); break;
    // All seven tree commands go to one handler, which is given the command itself.
    case Command::TreeUp:
    case Command::TreeDown:
    case Command::TreeOpen:
    case Command::TreeClose:
    case Command::TreeFold:
    case Command::TreeGo:
    case Command::TreeLeave: applyTreeCommand(state, command, source); break;
    case Command::Redraw: state.redraw = true; break;
    case Command::Suspend: state.suspend = true; break;
    case Command::Quit: state.quit = true; break;
  }
}

void handleMouse(ViewState& state, const term::MouseEvent& mouse, const ViewSource& source) {
  constexpr int kWheelLines = 3;
  const ViewLayout& layout = state.layout;
  if (mouse.action == term::MouseAction::Press && mouse.button == term::MouseButton::Left) {
    // A press right of tree_column on a dump row goes to the tree and not to the dump.
    if (layout.tree_columns > 0 && mouse.column > layout.tree_column &&
        mouse.row < layout.dump_rows) {
      clickTree(state, source, mouse.row);
      return;
    }
    // The cursor is kept so that the tree is moved only when the click actually moved the cursor.
    const std::uint64_t cursor = state.cursor;
    click(state, mouse.column, mouse.row);
    if (state.cursor != cursor) followCursorInTree(state, source);
    return;
  }
  // Any other action, for example a right press, returns with nothing changed.
  const bool up = mouse.action == term::MouseAction::WheelUp;
  if (!up && mouse.action != term::MouseAction::WheelDown) return;
  // Three single-line steps rather than one jump, so each keeps lineDown's rule for a short last
  // line; two wheel-downs from 0 reach 96 at 16 bytes a line.
  for (int i = 0; i < kWheelLines; ++i) {
    if (up) {
      lineUp(state);
    } else {
      lineDown(state);
    }
  }
  // The tree is moved after every wheel step, even when the cursor is already at an end.
  followCursorInTree(state, source);
}

void handleKey(ViewState& state, const term::KeyEvent& key, ViewSource& source) {
  state.message.clear();
  // Cursor and tree visibility before the key, compared afterwards to tell whether the key moved
  // anything.
  const std::uint64_t cursor = state.cursor;
  const bool tree = state.tree.shown;
  Command command = Command::None;
  // The key that closes the key list does nothing else, and command stays None.
  if (state.help) {
    state.help = false;
  } else if (state.prompt) {
    promptKey(state, key, source);
  } else if (state.search && key.key == term::Key::Escape) {
    cancelSearch(state);
  } else {
    // The tree's bindings count only while the tree is both shown and focused.
    command = commandFor(key, state.tree.shown && state.tree.focused);
    apply(state, command, source);
  }
  // The tree's own keys choose its selection; other moves carry it along.
  const bool moved = state.cursor != cursor || state.tree.shown != tree;
  // Tree commands set the tree's selection themselves, and moving it here would undo that. Prompt
  // keys leave command as None, so a goto that moves the cursor still moves the tree.
  if (moved && !isTreeCommand(command)) followCursorInTree(state, source);
}

}  // namespace lumo
