/*
 * Turns a test script into the key events a user would send, so tests can type sequences such as
 * "j<Down>q". Each character becomes one unmodified Char event unless a name from kNamed, in angle
 * brackets, follows a '<'.
 */
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "term/input_event.h"

namespace lumo {

/// The keys of a test script: each character is typed as it is, and a name
/// in angle brackets is a special key ("<Down>", "<C-l>").
inline std::vector<term::KeyEvent> keyScript(std::string_view script) {
  using term::Key;
  // Only the Ctrl entries carry a modifier; they are Char events with kCtrl, the same events the
  // key table binds.
  static constexpr std::pair<std::string_view, term::KeyEvent> kNamed[] = {
      {"Up", {Key::Up, 0, 0}},
      {"Down", {Key::Down, 0, 0}},
      {"Left", {Key::Left, 0, 0}},
      {"Right", {Key::Right, 0, 0}},
      {"PgUp", {Key::PageUp, 0, 0}},
      {"PgDn", {Key::PageDown, 0, 0}},
      {"Home", {Key::Home, 0, 0}},
      {"End", {Key::End, 0, 0}},
      {"Esc", {Key::Escape, 0, 0}},
      {"Enter", {Key::Enter, 0, 0}},
      {"BS", {Key::Backspace, 0, 0}},
      {"C-l", {Key::Char, U'l', term::kCtrl}},
      {"C-c", {Key::Char, U'c', term::kCtrl}},
      {"C-o", {Key::Char, U'o', term::kCtrl}},
      {"C-i", {Key::Char, U'i', term::kCtrl}},
      {"Tab", {Key::Tab, 0, 0}},
  };
  std::vector<term::KeyEvent> keys;
  while (!script.empty()) {
    bool named = false;
    if (script.front() == '<') {
      for (const auto& [name, key] : kNamed) {
        // A name counts only when '>' follows it. Otherwise, as with "<Foo>", the '<' is typed as
        // a character and reading continues after it.
        if (script.substr(1).starts_with(name) && script.substr(1 + name.size()).starts_with('>')) {
          keys.push_back(key);
          script.remove_prefix(name.size() + 2);
          named = true;
          break;
        }
      }
    }
    if (!named) {
      keys.push_back({Key::Char, static_cast<char32_t>(script.front()), 0});
      script.remove_prefix(1);
    }
  }
  return keys;
}

}  // namespace lumo
