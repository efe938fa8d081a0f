#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "term/input_event.h"

namespace lumo {

/// What a key asks the viewer to do.
enum class Command : std::uint8_t {
  None,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  LineStart,
  LineEnd,
  FileStart,
  FileEnd,
  Goto,
  SearchText,
  SearchBytes,
  NextMatch,
  PreviousMatch,
  Follow,
  PreviousStructure,
  NextStructure,
  StructureStart,
  StructureEnd,
  Section,
  Back,
  Ahead,
  ToggleInspector,
  ToggleTree,
  TreeUp,
  TreeDown,
  TreeOpen,
  TreeClose,
  TreeFold,
  TreeGo,
  TreeLeave,
  Help,
  Redraw,
  Suspend,
  Quit,
};

/// One key of the viewer and what it does; `help` is its line in the
/// key list, shared by the keys of one command.
struct KeyBinding {
  term::KeyEvent key;
  Command command;
  std::string_view help;
};

/// Every key the viewer reads outside a prompt, in the order the key list
/// shows them.
std::span<const KeyBinding> keyTable();

/// The keys that mean something else while the tree has the keys; the
/// others do what they do in the dump.
std::span<const KeyBinding> treeKeyTable();

/// The command of `key`, from the tree's keys first when `in_tree`; None
/// for a key the viewer does not use.
Command commandFor(const term::KeyEvent& key, bool in_tree = false);

}  // namespace lumo
