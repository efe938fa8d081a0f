#pragma once

#include <cstdint>

/// What the keyboard, the mouse and the terminal's window report, the same
/// on every platform.
namespace lumo::term {

enum class Key : std::uint8_t {
  Char,  // a character, in KeyEvent::codepoint
  Enter,
  Tab,
  Backspace,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

/// Bits of KeyEvent::modifiers and MouseEvent::modifiers, as xterm numbers
/// them (its modifier parameter is one more than these bits).
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;

/// A key. Control characters read as their letter with kCtrl: Ctrl-C is
/// {Char, 'c', kCtrl}. Ctrl-I and Tab, Ctrl-M and Enter, Ctrl-[ and Escape
/// are the same bytes on a terminal, and the same key here.
struct KeyEvent {
  Key key = Key::Char;
  char32_t codepoint = 0;  // Char only
  std::uint8_t modifiers = 0;
  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, None };

enum class MouseAction : std::uint8_t { Press, Release, Drag, WheelUp, WheelDown };

/// A mouse report; the cell is counted from 0 at the top left.
struct MouseEvent {
  MouseAction action = MouseAction::Press;
  MouseButton button = MouseButton::None;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  std::uint8_t modifiers = 0;
  friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

enum class EventKind : std::uint8_t {
  Key,
  Mouse,
  /// The window's size may have changed: ask the terminal for it.
  Resize,
};

struct InputEvent {
  EventKind kind = EventKind::Key;
  KeyEvent key{};      // Key only
  MouseEvent mouse{};  // Mouse only
  friend constexpr bool operator==(const InputEvent&, const InputEvent&) = default;

  static constexpr InputEvent ofKey(Key key, std::uint8_t modifiers = 0) {
    return {EventKind::Key, KeyEvent{key, 0, modifiers}, {}};
  }
  static constexpr InputEvent ofChar(char32_t codepoint, std::uint8_t modifiers = 0) {
    return {EventKind::Key, KeyEvent{Key::Char, codepoint, modifiers}, {}};
  }
  static constexpr InputEvent ofMouse(MouseEvent mouse) { return {EventKind::Mouse, {}, mouse}; }
  static constexpr InputEvent resize() { return {EventKind::Resize, {}, {}}; }
};

}  // namespace lumo::term
