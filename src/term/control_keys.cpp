/*
 * Maps a control byte to the key event it stands for: the few keys that have names get their Key,
 * and the rest become Ctrl with a character.
 */
#include "term/control_keys.h"

namespace lumo::term {

InputEvent controlKeyEvent(std::uint8_t code) {
  switch (code) {
    case 0x00: return InputEvent::ofChar(U' ', kCtrl);
    case 0x08:
    case 0x7f: return InputEvent::ofKey(Key::Backspace);
    case 0x09: return InputEvent::ofKey(Key::Tab);
    case 0x0a:
    case 0x0d: return InputEvent::ofKey(Key::Enter);
    case 0x1b: return InputEvent::ofKey(Key::Escape);
    default: break;
  }
  // 0x01-0x1a are Ctrl-A to Ctrl-Z; 0x1c-0x1f are Ctrl-\ ] ^ _.
  if (code <= 0x1a) return InputEvent::ofChar(U'a' + code - 1, kCtrl);
  // '\\', ']', '^' and '_' follow one another in ASCII, so 0x1e gives '^'.
  return InputEvent::ofChar(U'\\' + code - 0x1c, kCtrl);
}

}  // namespace lumo::term
