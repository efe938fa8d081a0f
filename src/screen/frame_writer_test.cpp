/*
 * Tests FrameWriter by rendering one frame, discarding its bytes, and then comparing the exact
 * bytes written for the next frame. The last test checks Frame's own clipping and character
 * replacement. frameOf builds frames from rows of text with styled runs laid over them, and the
 * style constants give the combinations that the diff must turn into SGR codes.
 */
#include "screen/frame_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumo::screen {
namespace {

struct Styled {
  std::uint16_t column;
  std::uint16_t row;
  std::uint16_t count;
  CellStyle style;
};

// A frame from its rows of text and the styled runs laid over them.
Frame frameOf(const std::vector<std::string>& rows, const std::vector<Styled>& styles = {}) {
  // The width is the byte size of the first row, so that row must be ASCII. A later row may hold
  // multi-byte characters as long as it has the same number of cells.
  Frame frame(static_cast<std::uint16_t>(rows.front().size()),
              static_cast<std::uint16_t>(rows.size()));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    (void)frame.text(0, static_cast<std::uint16_t>(row), rows[row], CellStyle{});
  }
  // Runs are applied in order after all the text, so a later run overrides an earlier one on the
  // same cells.
  for (const Styled& s : styles) frame.restyle(s.column, s.row, s.count, s.style);
  return frame;
}

CellStyle fg(std::uint8_t color) {
  return {TextStyle{Color::named(color), {}, false, false}, false};
}
const CellStyle kRed = fg(colors::kRed);
const CellStyle kRedBold = {TextStyle{Color::named(colors::kRed), {}, false, true}, false};
const CellStyle kRedDim = {TextStyle{Color::named(colors::kRed), {}, true, false}, false};
const CellStyle kOnBlue = {TextStyle{{}, Color::named(colors::kBlue), false, false}, false};
const CellStyle kRedOnBlue = {
    TextStyle{Color::named(colors::kRed), Color::named(colors::kBlue), false, false}, false};
const CellStyle kRgb = {TextStyle{Color::rgb(1, 2, 3), {}, false, false}, false};
const CellStyle kReverse = {TextStyle{}, true};
const CellStyle kUnderline = {TextStyle{}, false, true};
const CellStyle kReverseUnderline = {TextStyle{}, true, true};

struct Case {
  const char* name;
  std::optional<Frame> before;  // none: the first frame drawn
  Frame after;
  std::string bytes;
};

TEST(FrameWriter, WritesOnlyWhatChanged) {
  const Frame plain = frameOf({"abc", "def"});
  // In "last column then next row", writing X at the last column forgets the cursor, so Y needs
  // its own move even though it comes next in scan order. In "reverse ends with its own code", the
  // previous render ended with a reset, so the terminal is already plain and b needs only a move
  // and its character.
  const Case cases[] = {
      {"first frame", std::nullopt, plain, "\x1b[0m\x1b[2J\x1b[1;1Habc\x1b[2;1Hdef"},
      {"same frame", plain, plain, ""},
      {"one cell", plain, frameOf({"abc", "dXf"}), "\x1b[2;2HX"},
      {"adjacent cells share a move", plain, frameOf({"aXY", "def"}), "\x1b[1;2HXY"},
      {"cells apart each move", plain, frameOf({"Xbc", "deY"}), "\x1b[1;1HX\x1b[2;3HY"},
      {"last column then next row", plain, frameOf({"abX", "Yef"}), "\x1b[1;3HX\x1b[2;1HY"},
      {"style only", plain, frameOf({"abc", "def"}, {{1, 0, 1, kRed}}),
       "\x1b[1;2H\x1b[31mb\x1b[0m"},
      {"style kept across cells", plain, frameOf({"abc", "def"}, {{0, 1, 3, kRed}}),
       "\x1b[2;1H\x1b[31mdef\x1b[0m"},
      {"bold added", plain, frameOf({"abc", "def"}, {{0, 0, 1, kRed}, {1, 0, 1, kRedBold}}),
       "\x1b[1;1H\x1b[31ma\x1b[1mb\x1b[0m"},
      {"bold to dim", plain, frameOf({"abc", "def"}, {{0, 0, 1, kRedBold}, {1, 0, 1, kRedDim}}),
       "\x1b[1;1H\x1b[31m\x1b[1ma\x1b[22m\x1b[2mb\x1b[0m"},
      {"colours dropped one by one", plain,
       frameOf({"abc", "def"}, {{0, 0, 1, kRedOnBlue}, {1, 0, 1, kOnBlue}, {2, 0, 1, kRed}}),
       "\x1b[1;1H\x1b[31m\x1b[44ma\x1b[39mb\x1b[49m\x1b[31mc\x1b[0m"},
      {"colour changed", plain, frameOf({"abc", "def"}, {{0, 0, 1, kRed}, {1, 0, 1, kRgb}}),
       "\x1b[1;1H\x1b[31ma\x1b[38;2;1;2;3mb\x1b[0m"},
      {"reverse on and off", plain, frameOf({"abc", "def"}, {{0, 0, 1, kReverse}}),
       "\x1b[1;1H\x1b[7ma\x1b[0m"},
      {"reverse ends with its own code", frameOf({"abc", "def"}, {{0, 0, 2, kReverse}}),
       frameOf({"abc", "def"}, {{0, 0, 1, kReverse}}), "\x1b[1;2Hb"},
      {"underline on, kept under reverse, off by its own code", plain,
       frameOf({"abc", "def"},
               {{0, 0, 1, kUnderline}, {1, 0, 1, kReverseUnderline}, {2, 0, 1, kRed}}),
       "\x1b[1;1H\x1b[4ma\x1b[7mb\x1b[27m\x1b[24m\x1b[31mc\x1b[0m"},
      {"new size draws all", plain, frameOf({"ab", "cd", "ef"}),
       "\x1b[0m\x1b[2J\x1b[1;1Hab\x1b[2;1Hcd\x1b[3;1Hef"},
      {"UTF-8 is one cell", plain,
       frameOf({"abc",
                "d\xe2\x80\xba"
                "f"}),
       "\x1b[2;2H\xe2\x80\xba"},
  };
  // Each case gets a fresh writer, so no cursor or style carries over from one case to the next.
  for (const Case& c : cases) {
    FrameWriter writer;
    if (c.before) (void)writer.render(*c.before);
    EXPECT_EQ(writer.render(c.after), c.bytes) << c.name;
  }
}

TEST(FrameWriter, ReverseCellsSwitchOffInPlace) {
  FrameWriter writer;
  (void)writer.render(frameOf({"abc"}));
  // a turns reverse on. b goes from reverse to red, which writes 27 then 31. b is the last cell
  // written, so the render closes with a reset. c is unchanged and not written.
  EXPECT_EQ(writer.render(frameOf({"abc"}, {{0, 0, 1, kReverse}, {1, 0, 1, kRed}})),
            "\x1b[1;1H\x1b[7ma\x1b[27m\x1b[31mb\x1b[0m");
}

TEST(FrameWriter, InvalidateDrawsEverythingAgain) {
  FrameWriter writer;
  const Frame frame = frameOf({"ab"}, {{0, 0, 1, kRed}});
  const std::string first = writer.render(frame);
  EXPECT_EQ(writer.render(frame), "");
  writer.invalidate();
  EXPECT_EQ(writer.render(frame), first);
  // There is no trailing reset because b, the last cell written, is plain: the 39 already brought
  // the style back to default.
  EXPECT_EQ(first, "\x1b[0m\x1b[2J\x1b[1;1H\x1b[31ma\x1b[39mb");
}

// A cursor that moves one byte changes a few cells: the bytes written stay
// a few dozen however full the screen is.
TEST(FrameWriter, OneCellChangeOnAFullScreenIsSmall) {
  constexpr std::uint16_t kWidth = 80, kHeight = 24;
  Frame frame(kWidth, kHeight);
  const CellStyle kStyles[] = {kRed, kRgb, kRedOnBlue, kRedBold};
  for (std::uint16_t row = 0; row < kHeight; ++row) {
    for (std::uint16_t column = 0; column < kWidth; ++column) {
      (void)frame.text(column, row, std::string(1, static_cast<char>('0' + column % 10)),
                       kStyles[(row + column / 3) % 4]);
    }
  }
  FrameWriter writer;
  // Every cell is written at least as its one-byte character, plus the clear and the style codes,
  // so the full draw exceeds one byte per cell.
  EXPECT_GT(writer.render(frame).size(), std::size_t{kWidth} * kHeight);
  Frame moved = frame;
  moved.restyle(40, 12, 1, kReverse);
  const std::string bytes = writer.render(moved);
  // Column 40 holds '0', since 40 % 10 = 0. The previous render ended plain, so only reverse-on
  // and the closing reset surround it.
  EXPECT_EQ(bytes, "\x1b[13;41H\x1b[7m0\x1b[0m");
  EXPECT_LE(bytes.size(), 48U);
}

TEST(Frame, TextIsClippedAndControlsAreReplaced) {
  Frame frame(6, 2);
  // "a" lands at column 1, ESC becomes U+FFFD at column 2, "[2J" fills columns 3 to 5, and the b
  // is clipped.
  EXPECT_EQ(frame.text(1, 0, "a\x1b[2Jb", CellStyle{}), 6);
  EXPECT_EQ(frame.rowText(0), " a\xef\xbf\xbd[2J");
  EXPECT_EQ(frame.text(0, 1,
                       "\xc2\x9b\xff\xe2\x80\xba\xed\xa0\x80"
                       "x\x7f",
                       CellStyle{}),
            6);
  // The cells are: C2 9B as one replacement, FF as one, the three-byte character kept, then the
  // surrogate ED A0 80 taken one byte at a time as three replacements. The x and DEL are clipped.
  EXPECT_EQ(frame.rowText(1),
            "\xef\xbf\xbd\xef\xbf\xbd\xe2\x80\xba\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  // Row 2 is outside the two-row frame, so nothing is written and column 0 comes back.
  EXPECT_EQ(frame.text(0, 2, "outside", CellStyle{}), 0);
  // Only x fits at column 5, replacing the J.
  EXPECT_EQ(frame.text(5, 0, "xyz", CellStyle{}), 6);
  EXPECT_EQ(frame.rowText(0), " a\xef\xbf\xbd[2x");
}

}  // namespace
}  // namespace lumo::screen
