/*
 * Decodes console key and mouse records into InputEvents, one record per feed() call. Keys are
 * looked up by virtual key first, so named keys keep their names whatever character they carry;
 * all other keys go by their UTF-16 unit, with a high surrogate held until its low half arrives.
 * Mouse records are compared with the buttons held in the record before to give presses and
 * releases, and a move with a button down gives a drag.
 */
#include "term/console_decoder.h"

#include <algorithm>
#include <optional>

#include "term/control_keys.h"

namespace lumo::term {
namespace {

// The system's numbers (wincon.h, winuser.h), spelt out so that this
// builds everywhere.
constexpr std::uint32_t kRightAlt = 0x1, kLeftAlt = 0x2, kRightCtrl = 0x4, kLeftCtrl = 0x8,
                        kShiftPressed = 0x10;
constexpr std::uint32_t kLeftButton = 0x1, kRightButton = 0x2, kMiddleButton = 0x4;
constexpr std::uint32_t kMouseMoved = 0x1, kMouseWheeled = 0x4, kMouseHWheeled = 0x8;

// A held key repeats; more than this from one record is a flood, not keys.
constexpr std::uint16_t kMaxRepeat = 64;

// Left and right Alt are not told apart, nor are left and right Ctrl.
std::uint8_t modifiersOf(std::uint32_t state) {
  std::uint8_t bits = 0;
  if ((state & kShiftPressed) != 0) bits |= kShift;
  if ((state & (kLeftAlt | kRightAlt)) != 0) bits |= kAlt;
  if ((state & (kLeftCtrl | kRightCtrl)) != 0) bits |= kCtrl;
  return bits;
}

std::optional<Key> namedKey(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case 0x08: return Key::Backspace;
    case 0x09: return Key::Tab;
    case 0x0d: return Key::Enter;
    case 0x1b: return Key::Escape;
    case 0x21: return Key::PageUp;
    case 0x22: return Key::PageDown;
    case 0x23: return Key::End;
    case 0x24: return Key::Home;
    case 0x25: return Key::Left;
    case 0x26: return Key::Up;
    case 0x27: return Key::Right;
    case 0x28: return Key::Down;
    case 0x2d: return Key::Insert;
    case 0x2e: return Key::Delete;
    default: break;
  }
  if (virtualKey >= 0x70 && virtualKey <= 0x7b) {
    // This relies on Key::F1 to Key::F12 being consecutive: virtual key 0x7b gives F1 + 11.
    return static_cast<Key>(static_cast<int>(Key::F1) + virtualKey - 0x70);
  }
  return std::nullopt;
}

// The event of a key that types a character; nothing for one that types
// none (Shift alone) or half of a surrogate pair.
std::optional<InputEvent> characterEvent(char32_t c, const ConsoleRecord& record) {
  const std::uint32_t state = record.control_key_state;
  // AltGr is Right Alt with Left Ctrl: the character is all there is.
  const bool altGr = (state & kRightAlt) != 0 && (state & kLeftCtrl) != 0;
  // AltGr's character comes without Alt, and Shift is never added, because the character typed
  // already shows it.
  const std::uint8_t alt = !altGr && (state & (kLeftAlt | kRightAlt)) != 0 ? kAlt : 0;
  const std::uint16_t vk = record.virtual_key_code;
  if (c == 0) {
    // Some layouts give Ctrl with a letter no character.
    const bool ctrl = (state & (kLeftCtrl | kRightCtrl)) != 0;
    // With no Ctrl, or with a key outside A-Z, a record with no character yields nothing; Shift
    // pressed alone ends here.
    if (!ctrl || vk < 'A' || vk > 'Z') return std::nullopt;
    return InputEvent::ofChar(U'a' + (vk - 'A'), kCtrl | alt);
  }
  if (c < 0x20 || c == 0x7f) {
    // Control characters take the same meaning as from a terminal, so Ctrl-I's 0x09 becomes Tab
    // and loses its Ctrl bit, while Alt is kept.
    InputEvent event = controlKeyEvent(static_cast<std::uint8_t>(c));
    event.key.modifiers |= alt;
    return event;
  }
  return InputEvent::ofChar(c, alt);
}

}  // namespace

void ConsoleDecoder::key(const ConsoleRecord& record, std::vector<InputEvent>& out) {
  if (!record.key_down) return;
  std::optional<InputEvent> event;
  if (const std::optional<Key> named = namedKey(record.virtual_key_code)) {
    event = InputEvent::ofKey(*named, modifiersOf(record.control_key_state));
  } else {
    const char16_t unit = record.unicode_char;
    char32_t c = unit;
    if (unit >= 0xd800 && unit <= 0xdbff) {
      // Hold the high half and emit nothing; a second high half replaces the first.
      high_surrogate_ = unit;
      return;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
      if (high_surrogate_ == 0) return;
      // For D83D then DE00: 0x10000 + (0x3d << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((char32_t{high_surrogate_} - 0xd800) << 10) + (unit - 0xdc00);
    }
    high_surrogate_ = 0;
    event = characterEvent(c, record);
  }
  if (!event) return;
  // A repeat count of 0 still gives one event, and 60000 gives 64.
  const std::uint16_t repeat = std::clamp<std::uint16_t>(record.repeat_count, 1, kMaxRepeat);
  for (std::uint16_t i = 0; i < repeat; ++i) out.push_back(*event);
}

void ConsoleDecoder::mouse(const ConsoleRecord& record, std::vector<InputEvent>& out) {
  if (record.column < 0 || record.row < 0) return;
  MouseEvent base;
  base.column = static_cast<std::uint16_t>(record.column);
  base.row = static_cast<std::uint16_t>(record.row);
  base.modifiers = modifiersOf(record.control_key_state);
  // The sideways wheel is ignored. Wheel records return before buttons_ is updated, so the next
  // button record is compared with the last button record.
  if ((record.event_flags & kMouseHWheeled) != 0) return;
  if ((record.event_flags & kMouseWheeled) != 0) {
    // The high word is the signed distance, away from the user positive.
    const auto distance = static_cast<std::int16_t>(record.button_state >> 16);
    if (distance == 0) return;
    base.action = distance > 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
    out.push_back(InputEvent::ofMouse(base));
    return;
  }
  constexpr std::pair<std::uint32_t, MouseButton> kButtons[] = {
      {kLeftButton, MouseButton::Left},
      {kMiddleButton, MouseButton::Middle},
      {kRightButton, MouseButton::Right}};
  const std::uint32_t now = record.button_state & (kLeftButton | kRightButton | kMiddleButton);
  bool changed = false;
  for (const auto& [bit, button] : kButtons) {
    // Each button whose bit differs from the last record gives one event, in the order left,
    // middle, right. Pressing right and then adding middle gives only a middle press.
    if (((now ^ buttons_) & bit) == 0) continue;
    MouseEvent event = base;
    event.button = button;
    event.action = (now & bit) != 0 ? MouseAction::Press : MouseAction::Release;
    out.push_back(InputEvent::ofMouse(event));
    changed = true;
  }
  buttons_ = now;
  // A drag is reported only for a move with no press or release in the same record, and only once,
  // for the first held button in the order above. Motion with nothing held gives nothing.
  if (changed || (record.event_flags & kMouseMoved) == 0) return;
  for (const auto& [bit, button] : kButtons) {
    if ((now & bit) == 0) continue;
    MouseEvent event = base;
    event.button = button;
    event.action = MouseAction::Drag;
    out.push_back(InputEvent::ofMouse(event));
    return;
  }
}

void ConsoleDecoder::feed(const ConsoleRecord& record, std::vector<InputEvent>& out) {
  switch (record.kind) {
    case ConsoleRecord::Kind::Key: key(record, out); return;
    case ConsoleRecord::Kind::Mouse: mouse(record, out); return;
    // A resize carries no size; the event only signals that one happened.
    case ConsoleRecord::Kind::Resize: out.push_back(InputEvent::resize()); return;
  }
}

}  // namespace lumo::term
