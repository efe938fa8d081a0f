/*
 * Decodes the parameters and final byte of a CSI or SS3 sequence into a key or mouse event.
 * parseParameters splits the text into an optional prefix and at most four numbers. csiEvent then
 * sends SGR mouse reports to sgrMouse and every other sequence to the Enter, Shift-Tab, tilde or
 * letter form, with modifierBits turning xterm's modifier number into the event's bits. A form it
 * does not know gives nothing.
 */
#include "term/csi_keys.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumo::term {
namespace {

// Parameters beyond these are not used by any key or mouse report.
constexpr std::size_t kMaxNumbers = 4;
constexpr std::uint32_t kNumberCap = 0xFFFF;

struct Parameters {
  char prefix = 0;  // '<', '=', '>' or '?' before the numbers
  std::array<std::uint32_t, kMaxNumbers> numbers{};
  std::size_t count = 0;
};

std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters result;
  // The prefix is one byte from '<' to '?' and counts only at the very start.
  if (!text.empty() && text.front() >= '<' && text.front() <= '?') {
    result.prefix = text.front();
    text.remove_prefix(1);
  }
  // With no numbers, count is 0 and every number stays 0, as in a bare "A".
  if (text.empty()) return result;
  result.count = 1;
  for (char c : text) {
    if (c == ';') {
      // A fifth number rejects the whole sequence.
      if (result.count == kMaxNumbers) return std::nullopt;
      ++result.count;
    } else if (c >= '0' && c <= '9') {
      // An empty field stays 0, so "1;;3" has three numbers with 0 in the middle.
      std::uint32_t& number = result.numbers[result.count - 1];
      number = number * 10 + static_cast<std::uint32_t>(c - '0');
      // Capping after each digit keeps number * 10 within range, so a long run of digits stops at
      // 0xFFFF instead of wrapping.
      if (number > kNumberCap) number = kNumberCap;
    } else {
      return std::nullopt;
    }
  }
  return result;
}

// xterm's modifier parameter is 1 + (shift 1, alt 2, ctrl 4, meta 8).
std::uint8_t modifierBits(std::uint32_t parameter) {
  // 0, when absent, and 1 both mean no modifier. In "1;5A" the parameter is 5, so the bits are 4,
  // Ctrl in the numbering above.
  if (parameter < 2) return 0;
  const std::uint32_t bits = parameter - 1;
  // Keeps the bits that kShift, kAlt and kCtrl cover, and folds meta (8) into Alt.
  std::uint8_t result = static_cast<std::uint8_t>(bits & (kShift | kAlt | kCtrl));
  if ((bits & 8) != 0) result |= kAlt;
  return result;
}

std::optional<Key> letterKey(char final) {
  switch (final) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'P': return Key::F1;
    case 'Q': return Key::F2;
    case 'R': return Key::F3;
    case 'S': return Key::F4;
    default: return std::nullopt;
  }
}

// The "Esc [ n ~" keys of xterm, rxvt and the Linux console.
std::optional<Key> tildeKey(std::uint32_t code) {
  switch (code) {
    case 1:
    case 7: return Key::Home;
    case 2: return Key::Insert;
    case 3: return Key::Delete;
    case 4:
    case 8: return Key::End;
    case 5: return Key::PageUp;
    case 6: return Key::PageDown;
    case 11: return Key::F1;
    case 12: return Key::F2;
    case 13: return Key::F3;
    case 14: return Key::F4;
    case 15: return Key::F5;
    case 17: return Key::F6;
    case 18: return Key::F7;
    case 19: return Key::F8;
    case 20: return Key::F9;
    case 21: return Key::F10;
    case 23: return Key::F11;
    case 24: return Key::F12;
    default: return std::nullopt;
  }
}

// SGR 1006: "<b;x;y" then M for a press (or motion), m for a release.
std::optional<InputEvent> sgrMouse(const Parameters& p, char final) {
  // Coordinates are 1-based, so a 0 cannot name a cell. "<0;10;5M" is a left press at column 9,
  // row 4.
  if (p.count != 3 || p.numbers[1] == 0 || p.numbers[2] == 0) return std::nullopt;
  const std::uint32_t code = p.numbers[0];
  MouseEvent mouse;
  mouse.column = static_cast<std::uint16_t>(p.numbers[1] - 1);
  mouse.row = static_cast<std::uint16_t>(p.numbers[2] - 1);
  mouse.modifiers =
      static_cast<std::uint8_t>(((code & 4) != 0 ? kShift : 0) | ((code & 8) != 0 ? kAlt : 0) |
                                ((code & 16) != 0 ? kCtrl : 0));
  const std::uint32_t button = code & 3;
  // 64 marks the wheel: button 0 is up and 1 is down.
  if ((code & 64) != 0) {
    if (button > 1) return std::nullopt;  // sideways wheel
    mouse.action = button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
    return InputEvent::ofMouse(mouse);
  }
  if ((code & 128) != 0) return std::nullopt;  // buttons beyond the third
  constexpr std::array<MouseButton, 4> kButtons = {MouseButton::Left, MouseButton::Middle,
                                                   MouseButton::Right, MouseButton::None};
  mouse.button = kButtons[button];
  // 32 marks motion. Without it, button code 3 gives a press or release with no button, chosen by
  // the final byte.
  if ((code & 32) != 0) {
    if (mouse.button == MouseButton::None) return std::nullopt;  // plain motion
    mouse.action = MouseAction::Drag;
  } else {
    mouse.action = final == 'M' ? MouseAction::Press : MouseAction::Release;
  }
  return InputEvent::ofMouse(mouse);
}

}  // namespace

std::optional<InputEvent> csiEvent(std::string_view parameters, char final, bool ss3) {
  const std::optional<Parameters> p = parseParameters(parameters);
  if (!p) return std::nullopt;
  // SGR mouse reports come only in a CSI with '<'. Any other prefix, or '<' with another final
  // byte, gives nothing.
  if (p->prefix == '<' && !ss3 && (final == 'M' || final == 'm')) return sgrMouse(*p, final);
  if (p->prefix != 0) return std::nullopt;
  // The modifier is the second number ("1;5A"); the SS3 form has only one.
  const std::uint32_t modifier = ss3 ? p->numbers[0] : p->numbers[1];
  // SS3 M is Enter, with its one number as the modifier.
  if (ss3 && final == 'M') return InputEvent::ofKey(Key::Enter, modifierBits(modifier));
  if (!ss3 && final == 'Z') return InputEvent::ofKey(Key::Tab, kShift);
  if (!ss3 && final == '~') {
    const std::optional<Key> key = tildeKey(p->numbers[0]);
    // "15;2~" is F5 with modifier 2, which is Shift.
    if (!key || p->count == 0) return std::nullopt;
    return InputEvent::ofKey(*key, modifierBits(modifier));
  }
  // Letter finals work for both CSI and SS3, as in "1;5A" for Ctrl-Up.
  if (const std::optional<Key> key = letterKey(final)) {
    return InputEvent::ofKey(*key, modifierBits(modifier));
  }
  return std::nullopt;
}

}  // namespace lumo::term
