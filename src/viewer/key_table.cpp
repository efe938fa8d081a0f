/*
 * Holds the viewer's key bindings as two constant tables, one for the dump and one for the keys
 * that change meaning while the tree has the keys, and maps a key event to its command. The same
 * tables feed the key list, which takes each command's help from its first binding. Lookup is a
 * linear scan that returns the first binding whose key equals the event, so table order decides
 * between duplicates. Plain 'i' and Ctrl-I are separate entries bound to different commands.
 */
#include "viewer/key_table.h"

#include <array>

namespace lumo {
namespace {

using term::Key;
using term::KeyEvent;

// special builds a non-character key with codepoint 0 and no modifiers. letter builds a character
// key, with no modifiers unless some are given.
constexpr KeyEvent special(Key key) { return {key, 0, 0}; }
constexpr KeyEvent letter(char32_t c, std::uint8_t modifiers = 0) {
  return {Key::Char, c, modifiers};
}

// The data the key list is printed from, so the list cannot drift from
// the keys.
constexpr std::array kBindings = {
    KeyBinding{special(Key::Left), Command::Left, "one byte left"},
    KeyBinding{letter('h'), Command::Left, "one byte left"},
    KeyBinding{special(Key::Right), Command::Right, "one byte right"},
    KeyBinding{letter('l'), Command::Right, "one byte right"},
    KeyBinding{special(Key::Up), Command::Up, "one line up"},
    KeyBinding{letter('k'), Command::Up, "one line up"},
    KeyBinding{special(Key::Down), Command::Down, "one line down"},
    KeyBinding{letter('j'), Command::Down, "one line down"},
    KeyBinding{special(Key::PageUp), Command::PageUp, "one screen up"},
    KeyBinding{letter('b'), Command::PageUp, "one screen up"},
    KeyBinding{special(Key::PageDown), Command::PageDown, "one screen down"},
    KeyBinding{letter(' '), Command::PageDown, "one screen down"},
    KeyBinding{special(Key::Home), Command::LineStart, "start of the line"},
    KeyBinding{special(Key::End), Command::LineEnd, "end of the line"},
    KeyBinding{letter('g'), Command::FileStart, "start of the file"},
    KeyBinding{letter('G'), Command::FileEnd, "end of the file"},
    KeyBinding{letter(':'), Command::Goto, "go to an offset"},
    KeyBinding{letter('/'), Command::SearchText, "search for text"},
    KeyBinding{letter('\\'), Command::SearchBytes, "search bytes: 7f ?? 46"},
    KeyBinding{letter('n'), Command::NextMatch, "next match"},
    KeyBinding{letter('N'), Command::PreviousMatch, "previous match"},
    KeyBinding{letter('f'), Command::Follow, "follow the offset here"},
    KeyBinding{letter('s'), Command::Section, "go to a section"},
    KeyBinding{letter('['), Command::PreviousStructure, "previous structure"},
    KeyBinding{letter(']'), Command::NextStructure, "next structure"},
    KeyBinding{letter('{'), Command::StructureStart, "start of the structure"},
    KeyBinding{letter('}'), Command::StructureEnd, "end of the structure"},
    KeyBinding{special(Key::Backspace), Command::Back, "back before a jump"},
    KeyBinding{letter('o', term::kCtrl), Command::Back, "back before a jump"},
    // Tab and Ctrl-I are one byte; a terminal that tells them apart sends
    // the second.
    KeyBinding{special(Key::Tab), Command::Ahead, "forward again"},
    KeyBinding{letter('i', term::kCtrl), Command::Ahead, "forward again"},
    KeyBinding{letter('i'), Command::ToggleInspector, "toggle the inspector"},
    KeyBinding{letter('t'), Command::ToggleTree, "show, enter, hide tree"},
    KeyBinding{letter('?'), Command::Help, "show the keys"},
    KeyBinding{letter('l', term::kCtrl), Command::Redraw, "draw the screen again"},
    KeyBinding{letter('z', term::kCtrl), Command::Suspend, "suspend"},
    KeyBinding{letter('q'), Command::Quit, "quit"},
    KeyBinding{special(Key::Escape), Command::Quit, "quit"},
    KeyBinding{letter('c', term::kCtrl), Command::Quit, "quit"},
};

// Only the keys listed here change meaning in the tree. Escape leaves the tree instead of
// quitting, while keys such as q or ? fall through to kBindings in commandFor.
constexpr std::array kTreeBindings = {
    KeyBinding{special(Key::Up), Command::TreeUp, "tree: up"},
    KeyBinding{letter('k'), Command::TreeUp, "tree: up"},
    KeyBinding{special(Key::Down), Command::TreeDown, "tree: down"},
    KeyBinding{letter('j'), Command::TreeDown, "tree: down"},
    KeyBinding{special(Key::Right), Command::TreeOpen, "tree: open, into"},
    KeyBinding{letter('l'), Command::TreeOpen, "tree: open, into"},
    KeyBinding{special(Key::Left), Command::TreeClose, "tree: fold, out"},
    KeyBinding{letter('h'), Command::TreeClose, "tree: fold, out"},
    KeyBinding{letter(' '), Command::TreeFold, "tree: open or fold"},
    KeyBinding{special(Key::Enter), Command::TreeGo, "tree: go to its start"},
    KeyBinding{special(Key::Escape), Command::TreeLeave, "tree: keys to the dump"},
};

// The scan runs in table order and the first equal key wins. A key that is in no binding yields
// Command::None.
Command find(std::span<const KeyBinding> table, const KeyEvent& key) {
  for (const KeyBinding& binding : table) {
    if (binding.key == key) return binding.command;
  }
  return Command::None;
}

}  // namespace

// Both tables are namespace-scope constants, so the returned spans stay valid for the whole
// program.
std::span<const KeyBinding> keyTable() { return kBindings; }

std::span<const KeyBinding> treeKeyTable() { return kTreeBindings; }

// The tree table is tried first only when in_tree. Escape gives TreeLeave in the tree and Quit
// otherwise, while q gives Quit either way by falling back to kBindings.
Command commandFor(const KeyEvent& key, bool in_tree) {
  if (in_tree) {
    const Command command = find(kTreeBindings, key);
    if (command != Command::None) return command;
  }
  return find(kBindings, key);
}

}  // namespace lumo
