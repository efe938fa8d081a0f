/*
 * Checks ConsoleDecoder against the events a terminal's keys would give, building key and mouse
 * records with the system's bit values. Each case gets a fresh decoder and feeds it its records in
 * order. Surrogate halves and held buttons therefore carry over only between records of the same
 * case.
 */
#include "term/console_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "term/event_test_support.h"

namespace lumo::term {
namespace {

using E = InputEvent;
using Kind = ConsoleRecord::Kind;

// Control key state bits and virtual keys, as the system numbers them.
constexpr std::uint32_t kRightAltDown = 0x1, kLeftAltDown = 0x2, kLeftCtrlDown = 0x8,
                        kShiftDown = 0x10;
constexpr std::uint16_t kVkShift = 0x10, kVkUp = 0x26, kVkNext = 0x22, kVkDelete = 0x2e,
                        kVkF1 = 0x70, kVkF12 = 0x7b, kVkTab = 0x09, kVkBack = 0x08;

// Builds a key-down record. repeat defaults to 1, so a record gives one event unless a case sets a
// count.
ConsoleRecord keyDown(std::uint16_t vk, char16_t c, std::uint32_t state = 0,
                      std::uint16_t repeat = 1) {
  ConsoleRecord r;
  r.kind = Kind::Key;
  r.key_down = true;
  r.virtual_key_code = vk;
  r.unicode_char = c;
  r.control_key_state = state;
  r.repeat_count = repeat;
  return r;
}

ConsoleRecord keyUp(std::uint16_t vk, char16_t c) {
  // The decoder ignores key-up records, so a press followed by a release gives one event.
  ConsoleRecord r = keyDown(vk, c);
  r.key_down = false;
  return r;
}

// column and row are narrowed to int16 as in the record, so -1 stays negative for the off-window
// case.
ConsoleRecord mouseRecord(int column, int row, std::uint32_t buttons, std::uint32_t flags = 0,
                          std::uint32_t state = 0) {
  ConsoleRecord r;
  r.kind = Kind::Mouse;
  r.column = static_cast<std::int16_t>(column);
  r.row = static_cast<std::int16_t>(row);
  r.button_state = buttons;
  r.event_flags = flags;
  r.control_key_state = state;
  return r;
}

constexpr std::uint32_t kWheeled = 0x4, kMoved = 0x1, kHWheeled = 0x8;
// Puts the signed distance into the high word as a 16-bit two's-complement value, so -120 appears
// there as 0xff88.
constexpr std::uint32_t wheel(int distance) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(distance)) << 16;
}

struct Case {
  const char* name;
  std::vector<ConsoleRecord> records;
  std::vector<InputEvent> events;
};

TEST(ConsoleDecoder, DecodesRecordsAsTheTerminalKeys) {
  // In "a drag and plain motion", the first record moves with nothing held and gives nothing, the
  // second presses left, and the third moves with left held, giving a drag at column 3. In "right
  // and middle buttons", the second record only adds middle, so only middle is pressed. In "Ctrl-I
  // is Tab", Ctrl is dropped because the 0x09 maps to Tab. The flood case gives 64 events from a
  // count of 60000.
  const Case cases[] = {
      {"a letter, pressed and let go", {keyDown('A', u'a'), keyUp('A', u'a')}, {E::ofChar(U'a')}},
      {"shift alone types nothing", {keyDown(kVkShift, 0, kShiftDown)}, {}},
      {"a shifted letter", {keyDown('A', u'A', kShiftDown)}, {E::ofChar(U'A')}},
      {"a held key repeats",
       {keyDown('J', u'j', 0, 3)},
       {E::ofChar(U'j'), E::ofChar(U'j'), E::ofChar(U'j')}},
      {"a flood of repeats is cut",
       {keyDown('J', u'j', 0, 60000)},
       std::vector<InputEvent>(64, E::ofChar(U'j'))},
      {"non-ASCII", {keyDown(0, u'\u00e9')}, {E::ofChar(U'\u00e9')}},
      {"a surrogate pair is one character",
       {keyDown(0, u'\xd83d'), keyDown(0, u'\xde00')},
       {E::ofChar(U'\U0001F600')}},
      {"a lone low surrogate is dropped",
       {keyDown(0, u'\xde00'), keyDown('X', u'x')},
       {E::ofChar(U'x')}},
      {"Ctrl-C, Ctrl-O, Ctrl-Z",
       {keyDown('C', 0x03, kLeftCtrlDown), keyDown('O', 0x0f, kLeftCtrlDown),
        keyDown('Z', 0x1a, kLeftCtrlDown)},
       {E::ofChar(U'c', kCtrl), E::ofChar(U'o', kCtrl), E::ofChar(U'z', kCtrl)}},
      {"Ctrl with a letter but no character",
       {keyDown('L', 0, kLeftCtrlDown)},
       {E::ofChar(U'l', kCtrl)}},
      {"Ctrl-I is Tab as on a terminal", {keyDown('I', 0x09, kLeftCtrlDown)}, {E::ofKey(Key::Tab)}},
      {"Tab, Shift-Tab, Backspace",
       {keyDown(kVkTab, 0x09), keyDown(kVkTab, 0x09, kShiftDown), keyDown(kVkBack, 0x08)},
       {E::ofKey(Key::Tab), E::ofKey(Key::Tab, kShift), E::ofKey(Key::Backspace)}},
      {"Enter and Escape",
       {keyDown(0x0d, u'\r'), keyDown(0x1b, 0x1b)},
       {E::ofKey(Key::Enter), E::ofKey(Key::Escape)}},
      {"named keys with modifiers",
       {keyDown(kVkUp, 0), keyDown(kVkUp, 0, kLeftCtrlDown), keyDown(kVkNext, 0, kShiftDown),
        keyDown(kVkDelete, 0), keyDown(kVkF1, 0), keyDown(kVkF12, 0, kLeftAltDown)},
       {E::ofKey(Key::Up), E::ofKey(Key::Up, kCtrl), E::ofKey(Key::PageDown, kShift),
        E::ofKey(Key::Delete), E::ofKey(Key::F1), E::ofKey(Key::F12, kAlt)}},
      {"Alt with a letter", {keyDown('X', u'x', kLeftAltDown)}, {E::ofChar(U'x', kAlt)}},
      {"AltGr types its character plain",
       {keyDown('Q', u'@', kRightAltDown | kLeftCtrlDown)},
       {E::ofChar(U'@')}},
      {"a click",
       {mouseRecord(4, 2, 0x1), mouseRecord(4, 2, 0)},
       {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 4, 2)),
        E::ofMouse(mouseAt(MouseAction::Release, MouseButton::Left, 4, 2))}},
      {"right and middle buttons",
       {mouseRecord(1, 1, 0x2), mouseRecord(1, 1, 0x2 | 0x4)},
       {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Right, 1, 1)),
        E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Middle, 1, 1))}},
      {"a drag and plain motion",
       {mouseRecord(0, 0, 0, kMoved), mouseRecord(0, 0, 0x1), mouseRecord(3, 0, 0x1, kMoved)},
       {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 0, 0)),
        E::ofMouse(mouseAt(MouseAction::Drag, MouseButton::Left, 3, 0))}},
      {"a click with Ctrl",
       {mouseRecord(7, 8, 0x1, 0, kLeftCtrlDown)},
       {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 7, 8, kCtrl))}},
      {"the wheel both ways and sideways",
       {mouseRecord(5, 6, wheel(120), kWheeled), mouseRecord(5, 6, wheel(-120), kWheeled),
        mouseRecord(5, 6, wheel(120), kHWheeled)},
       {E::ofMouse(mouseAt(MouseAction::WheelUp, MouseButton::None, 5, 6)),
        E::ofMouse(mouseAt(MouseAction::WheelDown, MouseButton::None, 5, 6))}},
      {"outside the window", {mouseRecord(-1, 3, 0x1)}, {}},
      {"a new window size", {ConsoleRecord{Kind::Resize}}, {E::resize()}},
  };
  for (const Case& c : cases) {
    ConsoleDecoder decoder;
    std::vector<InputEvent> events;
    // All the events of a case go into one vector, so the number of events is checked as well as
    // their values.
    for (const ConsoleRecord& record : c.records) decoder.feed(record, events);
    EXPECT_EQ(events, c.events) << c.name;
  }
}

}  // namespace
}  // namespace lumo::term
