/*
 * Checks VtDecoder against a table of byte strings, each fed whole and then flushed. It then feeds
 * every case again, split in two at each position and byte by byte, and expects the same events
 * however the reads divide it. Two further tests check that a begun sequence waits across feeds
 * until it completes. They also check that a long bracketed paste is dropped as it arrives rather
 * than held, and that a flush in the middle does not end it.
 */
#include "term/vt_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/event_test_support.h"

namespace lumo::term {
namespace {

using E = InputEvent;

// One input and the events it must give, in order; an empty list means the bytes must give nothing
// at all.
struct Case {
  std::string bytes;
  std::vector<InputEvent> events;
};

// Each case is fed whole and then flushed, as when no more bytes came.
const std::vector<Case>& cases() {
  // Built once and shared by both table tests, so each new case must also hold under every split.
  // Worked numbers: in "\x1b[1;5A" the modifier 5 less one is 4, kCtrl; 8 less one is 7, all three
  // bits. SGR mouse cells count from 1, so "<0;12;5m" is column 11, row 4. In the X10 "\x1b[M#*+"
  // each byte less 32 gives 3, 10 and 11; low bits 3 mean release, and the cell is 9,10.
  static const std::vector<Case> table = {
      // Characters and UTF-8.
      {"a", {E::ofChar(U'a')}},
      {"q ~", {E::ofChar(U'q'), E::ofChar(U' '), E::ofChar(U'~')}},
      {"\xc3\xa9", {E::ofChar(U'\u00e9')}},
      {"\xe2\x80\xba", {E::ofChar(U'\u203a')}},
      {"\xf0\x9f\x98\x80x", {E::ofChar(U'\U0001F600'), E::ofChar(U'x')}},
      // Invalid UTF-8 drops only the bad lead byte; C1 controls drop.
      {"\xff"
       "a",
       {E::ofChar(U'a')}},
      {"\xc3"
       "a",
       {E::ofChar(U'a')}},
      {"\xe0\x80\x80", {}},
      {"\xed\xa0\x80", {}},
      {"\xc2\x9b"
       "b",
       {E::ofChar(U'b')}},
      {"\xe2\x80", {}},  // cut short at the end: dropped at the flush
      // Control keys.
      {"\x03", {E::ofChar(U'c', kCtrl)}},
      {"\x0c\x0f\x1a", {E::ofChar(U'l', kCtrl), E::ofChar(U'o', kCtrl), E::ofChar(U'z', kCtrl)}},
      {"\t", {E::ofKey(Key::Tab)}},
      {"\r\n", {E::ofKey(Key::Enter), E::ofKey(Key::Enter)}},
      {"\x7f\x08", {E::ofKey(Key::Backspace), E::ofKey(Key::Backspace)}},
      {std::string(1, '\0'), {E::ofChar(U' ', kCtrl)}},
      {"\x1c\x1f", {E::ofChar(U'\\', kCtrl), E::ofChar(U'_', kCtrl)}},
      // Esc alone, twice, and as Alt.
      {"\x1b", {E::ofKey(Key::Escape)}},
      {"\x1b\x1b", {E::ofKey(Key::Escape), E::ofKey(Key::Escape)}},
      {"\x1bx", {E::ofChar(U'x', kAlt)}},
      {"\x1b\x7f", {E::ofKey(Key::Backspace, kAlt)}},
      {"\x1b\xc3\xa9", {E::ofChar(U'\u00e9', kAlt)}},
      {"\x1b[", {E::ofChar(U'[', kAlt)}},
      {"\x1bO", {E::ofChar(U'O', kAlt)}},
      {"\x1bO\r", {E::ofChar(U'O', kAlt), E::ofKey(Key::Enter)}},
      // CSI and SS3 keys, with and without modifiers.
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {E::ofKey(Key::Up), E::ofKey(Key::Down), E::ofKey(Key::Right), E::ofKey(Key::Left)}},
      {"\x1bOA\x1bOH\x1bOF", {E::ofKey(Key::Up), E::ofKey(Key::Home), E::ofKey(Key::End)}},
      {"\x1b[H\x1b[F", {E::ofKey(Key::Home), E::ofKey(Key::End)}},
      {"\x1b[1;5A", {E::ofKey(Key::Up, kCtrl)}},
      {"\x1b[1;2D", {E::ofKey(Key::Left, kShift)}},
      {"\x1b[1;3H", {E::ofKey(Key::Home, kAlt)}},
      {"\x1b[1;8C", {E::ofKey(Key::Right, kShift | kAlt | kCtrl)}},
      {"\x1b[1;9B", {E::ofKey(Key::Down, kAlt)}},  // meta reads as Alt
      {"\x1bO5A", {E::ofKey(Key::Up, kCtrl)}},
      {"\x1b[5~\x1b[6~", {E::ofKey(Key::PageUp), E::ofKey(Key::PageDown)}},
      {"\x1b[5;5~", {E::ofKey(Key::PageUp, kCtrl)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {E::ofKey(Key::Home), E::ofKey(Key::End), E::ofKey(Key::Home), E::ofKey(Key::End)}},
      {"\x1b[2~\x1b[3~\x1b[3;2~",
       {E::ofKey(Key::Insert), E::ofKey(Key::Delete), E::ofKey(Key::Delete, kShift)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS",
       {E::ofKey(Key::F1), E::ofKey(Key::F2), E::ofKey(Key::F3), E::ofKey(Key::F4)}},
      {"\x1b[1;2P", {E::ofKey(Key::F1, kShift)}},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24;5~",
       {E::ofKey(Key::F5), E::ofKey(Key::F6), E::ofKey(Key::F10), E::ofKey(Key::F11),
        E::ofKey(Key::F12, kCtrl)}},
      {"\x1b[11~", {E::ofKey(Key::F1)}},
      {"\x1b[[A\x1b[[E", {E::ofKey(Key::F1), E::ofKey(Key::F5)}},
      {"\x1b[Z", {E::ofKey(Key::Tab, kShift)}},
      {"\x1bOM", {E::ofKey(Key::Enter)}},
      // SGR 1006 mouse, counted from 0.
      {"\x1b[<0;1;1M", {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 0, 0))}},
      {"\x1b[<0;12;5m", {E::ofMouse(mouseAt(MouseAction::Release, MouseButton::Left, 11, 4))}},
      {"\x1b[<2;300;80M", {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Right, 299, 79))}},
      {"\x1b[<1;3;4M", {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Middle, 2, 3))}},
      {"\x1b[<64;3;4M", {E::ofMouse(mouseAt(MouseAction::WheelUp, MouseButton::None, 2, 3))}},
      {"\x1b[<65;3;4M", {E::ofMouse(mouseAt(MouseAction::WheelDown, MouseButton::None, 2, 3))}},
      {"\x1b[<32;7;2M", {E::ofMouse(mouseAt(MouseAction::Drag, MouseButton::Left, 6, 1))}},
      {"\x1b[<20;1;1M",
       {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 0, 0, kShift | kCtrl))}},
      {"\x1b[<35;7;2M\x1b[<66;1;1M\x1b[<0;0;1M", {}},  // motion, sideways wheel, column 0
      // The X10 form of a terminal without SGR mouse.
      {"\x1b[M !!", {E::ofMouse(mouseAt(MouseAction::Press, MouseButton::Left, 0, 0))}},
      {"\x1b[M#*+", {E::ofMouse(mouseAt(MouseAction::Release, MouseButton::None, 9, 10))}},
      // A bracketed paste is dropped whole, whatever it holds.
      {"\x1b[200~hello\x1b[A\x1b[201~x", {E::ofChar(U'x')}},
      {"\x1b[200~\x1b\x1b[20\x1b[201\x1b[201~y", {E::ofChar(U'y')}},
      {"\x1b[201~z", {E::ofChar(U'z')}},
      // Unknown and malformed sequences leak nothing.
      {"\x1b[99~a", {E::ofChar(U'a')}},
      {"\x1b[?1;2c\x1b[I\x1b[Oq", {E::ofChar(U'q')}},
      {"\x1b[1 qb", {E::ofChar(U'b')}},
      {"\x1b[1;2;3;4;5Ak", {E::ofChar(U'k')}},
      {"\x1b[>5Ak", {E::ofChar(U'k')}},
      {"\x1bOzk", {E::ofChar(U'k')}},
      {"\x1b[[Zk", {E::ofChar(U'k')}},
      {"\x1b[12\r", {E::ofKey(Key::Enter)}},
      {"\x1b[" + std::string(40, '1') + "Ak", {E::ofChar(U'k')}},
      {"\x1b[" + std::string(40, '1') + "\x1b[Bk", {E::ofKey(Key::Down), E::ofChar(U'k')}},
      {"\x1b[1;5", {}},
  };
  return table;
}

// Shows printable ASCII as it is and every other byte as \x with two lowercase hex digits, so Esc
// appears as \x1b and a failing case can be told apart.
std::string printable(const std::string& bytes) {
  std::string out;
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A new decoder for each call keeps state from leaking between cases. Flushing once after the last
// piece means a piece that ends mid-sequence must be held, not timed out.
std::vector<InputEvent> decodePieces(const std::vector<std::string_view>& pieces) {
  VtDecoder decoder;
  std::vector<InputEvent> events;
  for (std::string_view piece : pieces) decoder.feed(piece, events);
  decoder.flush(events);
  return events;
}

TEST(VtDecoder, DecodesTheTable) {
  for (const Case& c : cases()) {
    EXPECT_EQ(decodePieces({c.bytes}), c.events) << printable(c.bytes);
  }
}

// For "\x1b[A" this tries "\x1b"+"[A" and "\x1b["+"A", then three one-byte feeds; a one-byte case
// has no two-way split and gets only the byte-by-byte run.
TEST(VtDecoder, SplitReadsDecodeAsWhole) {
  for (const Case& c : cases()) {
    const std::string_view bytes = c.bytes;
    for (std::size_t split = 1; split < bytes.size(); ++split) {
      EXPECT_EQ(decodePieces({bytes.substr(0, split), bytes.substr(split)}), c.events)
          << printable(c.bytes) << " split at " << split;
    }
    std::vector<std::string_view> single;
    for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
    EXPECT_EQ(decodePieces(single), c.events) << printable(c.bytes) << " byte by byte";
  }
}

// Nothing comes out until "B" completes the sequence; the modifier 5 less one gives Ctrl.
// waiting() turns false once the finished sequence leaves the pending bytes.
TEST(VtDecoder, BegunSequenceWaitsForTheRestOrTheFlush) {
  VtDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("[1;5", events);
  EXPECT_TRUE(events.empty());
  decoder.feed("B", events);
  EXPECT_EQ(events, std::vector<InputEvent>{E::ofKey(Key::Down, kCtrl)});
  EXPECT_FALSE(decoder.waiting());
}

// 256 chunks of 4096 bytes is 1 MiB of paste. waiting() being false shows that the paste bytes are
// not kept in pending.
TEST(VtDecoder, LongPasteIsDroppedWithoutHoldingIt) {
  VtDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed("\x1b[200~", events);
  const std::string chunk(4096, 'p');
  for (int i = 0; i < 256; ++i) decoder.feed(chunk, events);
  EXPECT_FALSE(decoder.waiting());
  // A pause inside a paste does not end it.
  decoder.flush(events);
  // flush() clears only SkipToFinal, so Paste mode outlasts the pause; 'q' and the end marker are
  // still dropped, and only 'j' comes out.
  decoder.feed("q\x1b[201~", events);
  decoder.feed("j", events);
  EXPECT_EQ(events, std::vector<InputEvent>{E::ofChar(U'j')});
}

}  // namespace
}  // namespace lumo::term
