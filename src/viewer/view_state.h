#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/search_run.h"
#include "viewer/view_layout.h"

namespace lumo {

/// A line being typed in the status line: `lead` is what opened it (':'
/// goto, '/' text search, '\\' hex search, 's' section); `hint` is shown
/// after it (the names Tab could complete to).
struct Prompt {
  char lead = ':';
  std::string text;
  std::string hint;
};

/// The bytes the last search found, shown highlighted.
struct Match {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

/// Where the jumps came from (`back`, the latest last) and, after going
/// back, where they went (`ahead`).
struct JumpHistory {
  std::vector<std::uint64_t> back;
  std::vector<std::uint64_t> ahead;
};

/// The structure tree: whether it is shown and has the keys, which
/// structures are opened (by number), the one selected, and its first row
/// shown.
struct TreeState {
  bool shown = false;
  bool focused = false;
  std::vector<bool> open;
  std::uint32_t selected = 0xffffffff;  // none
  std::size_t top = 0;
};

/// Everything the viewer shows, apart from the bytes themselves: where the
/// cursor is, which line is at the top, how the screen is shared, the
/// prompt being typed and the message of the status line. Changed only by
/// the functions below and the commands (view_commands.h).
struct ViewState {
  std::uint64_t size = 0;
  std::uint64_t cursor = 0;
  std::uint64_t top = 0;  // the offset of the first line shown
  ViewLayout layout{};
  bool inspector = false;
  TreeState tree;
  bool quit = false;
  bool redraw = false;   // the screen was spoiled: draw every cell again
  bool suspend = false;  // give the terminal back and stop, as Ctrl-Z does
  bool help = false;     // the key list is shown over the dump
  std::optional<Prompt> prompt;
  std::string message;              // shown in the status line until the next key
  std::optional<SearchRun> search;  // a search still running
  std::optional<SearchPattern> last_search;
  bool last_forward = true;
  std::optional<Match> match;
  JumpHistory history;
};

/// The view of an input of `size` bytes on a terminal of `columns` x `rows`,
/// with the cursor at `cursor` (clamped to the last byte).
ViewState openView(std::uint64_t size, std::uint64_t cursor, std::uint16_t columns,
                   std::uint16_t rows);

/// Lays the view out for a new terminal size, keeping the cursor in view.
void resize(ViewState& state, std::uint16_t columns, std::uint16_t rows);

/// The offset of the last byte; 0 for an empty input.
std::uint64_t lastOffset(const ViewState& state);

/// The start of the line that holds `offset`.
std::uint64_t lineStart(const ViewState& state, std::uint64_t offset);

/// Puts the cursor at `offset` (clamped to the input) and scrolls the view
/// just enough to show it.
void moveCursor(ViewState& state, std::uint64_t offset);

/// Puts the cursor at `offset` as moveCursor does, and remembers where it
/// was so that goBack() returns there. A jump to the cursor itself is not
/// remembered.
void jumpTo(ViewState& state, std::uint64_t offset);

/// Returns to where the latest jump came from; says so when there is none.
void goBack(ViewState& state);

/// Goes again where goBack() came from; says so when there is nowhere.
void goAhead(ViewState& state);

/// Moves the top by `lines` lines (negative: up), within the input.
void scrollLines(ViewState& state, std::int64_t lines);

}  // namespace lumo
