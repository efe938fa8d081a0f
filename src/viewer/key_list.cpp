/*
 * Builds and draws the viewer's key list from the two binding tables. keyListLines groups each
 * table's bindings by command, joins the names keyName gives for their keys, and pads those names
 * so the help texts line up. drawKeyList rebuilds those lines on every call and fills the screen
 * column by column. No state is kept between calls.
 */
#include "viewer/key_list.h"

#include <algorithm>

#include "viewer/key_table.h"

namespace lumo {
namespace {

using term::Key;

// Names for the non-character keys; any other key prints as "?".
std::string specialName(Key key) {
  switch (key) {
    case Key::Enter: return "Enter";
    case Key::Tab: return "Tab";
    case Key::Backspace: return "Backspace";
    case Key::Escape: return "Esc";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Home: return "Home";
    case Key::End: return "End";
    case Key::PageUp: return "PgUp";
    case Key::PageDown: return "PgDn";
    default: return "?";
  }
}

constexpr std::size_t kGap = 2;

}  // namespace

std::string keyName(const term::KeyEvent& key) {
  // A bare blank would be invisible in the list, so the space key is spelled out, whatever its
  // modifiers.
  if (key.key != Key::Char) return specialName(key.key);
  if (key.codepoint == ' ') return "Space";
  // The table's keys are ASCII.
  const auto c = static_cast<char>(key.codepoint);
  if (key.modifiers & term::kCtrl) {
    // Ctrl upper-cases a letter, so 'l' with kCtrl prints "Ctrl-L"; other characters keep their
    // case.
    return "Ctrl-" + std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }
  return std::string(1, c);
}

std::vector<std::string> keyListLines() {
  std::vector<std::string> keys;
  std::vector<std::string_view> helps;
  for (const std::span<const KeyBinding> table : {keyTable(), treeKeyTable()}) {
    // seen is reset for each table, so a command is grouped only within its own table, and the
    // order of first appearance sets the line order.
    std::vector<Command> seen;
    for (const KeyBinding& binding : table) {
      if (std::find(seen.begin(), seen.end(), binding.command) != seen.end()) continue;
      seen.push_back(binding.command);
      std::string names;
      // Joins every key of the command in table order, so Left and h give "Left h". The help text
      // comes from the command's first binding.
      for (const KeyBinding& other : table) {
        if (other.command != binding.command) continue;
        if (!names.empty()) names += ' ';
        names += keyName(other.key);
      }
      keys.push_back(std::move(names));
      helps.push_back(binding.help);
    }
  }
  std::size_t widest = 0;
  for (const std::string& names : keys) widest = std::max(widest, names.size());
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Pads every key field to one past the widest. "Backspace Ctrl-O" is 16 characters, so every
    // field becomes 17.
    keys[i].resize(widest + 1, ' ');
    lines.push_back(keys[i] + std::string(helps[i]));
  }
  return lines;
}

void drawKeyList(const ViewState& state, screen::Frame& frame) {
  const std::vector<std::string> lines = keyListLines();
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  const std::size_t width = state.layout.columns;
  // Adding kGap to the width lets the last column go without a trailing gap. A width of 80 and
  // lines of 38 give 82 / 40 = 2 columns, and there is never less than one.
  const std::size_t columns = std::max<std::size_t>(1, (width + kGap) / (widest + kGap));
  const std::size_t rows = state.layout.rows > 1 ? state.layout.rows - 1u : 1u;
  const std::size_t per_column = (lines.size() + columns - 1) / columns;
  const bool all = per_column <= rows;
  // When the lines do not all fit, one row is held back for the note below. shown_rows is 0 only
  // when a single row is available.
  const std::size_t shown_rows = all ? per_column : rows - 1;
  for (std::uint16_t row = 0; row < rows; ++row) frame.text(0, row, std::string(width, ' '), {});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The max with 1 keeps the division defined when shown_rows is 0; the break below then stops
    // before anything is drawn.
    const std::size_t column = i / std::max<std::size_t>(shown_rows, 1);
    const std::size_t row = i % std::max<std::size_t>(shown_rows, 1);
    if (column >= columns || shown_rows == 0) break;
    frame.text(static_cast<std::uint16_t>(column * (widest + kGap)),
               static_cast<std::uint16_t>(row), lines[i], {});
  }
  if (!all) {
    frame.text(0, static_cast<std::uint16_t>(rows - 1), "(more keys on a larger terminal)", {});
  }
}

}  // namespace lumo
