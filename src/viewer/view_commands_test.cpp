/*
 * Runs key scripts and mouse reports through handleKey and handleMouse on states from openView,
 * then checks the cursor and top line, the quit, redraw and inspector flags, and the layouts that
 * resize and layoutFor choose. afterKeys plays a script into a fresh view over a fake source,
 * starting at offset 0. The expected numbers come from 16 or 4 bytes a line and the dump rows left
 * above the status line.
 */
#include "viewer/view_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_script_test_support.h"

namespace lumo {
namespace {

// One key script on `size` bytes at `columns` wide, with the cursor and top line expected after
// it.
struct Case {
  std::uint64_t size;
  std::uint16_t columns;
  std::string_view keys;
  std::uint64_t cursor;
  std::uint64_t top;
};

ViewState afterKeys(std::uint64_t size, std::uint16_t columns, std::uint16_t rows,
                    std::string_view keys) {
  FakeViewSource source(countingBytes(static_cast<std::size_t>(size)));
  // The second argument is the starting cursor, as the click test's 7 shows.
  ViewState state = openView(size, 0, columns, rows);
  for (const term::KeyEvent& key : keyScript(keys)) handleKey(state, key, source);
  return state;
}

// 80x24: 16 bytes a line and 23 rows of dump; 1000 bytes end on the line
// at 992, so the lowest top is 992 - 22 lines = 640.
TEST(ViewCommands, MovesTheCursorAndTheViewFollows) {
  const Case cases[] = {
      {1000, 80, "jjl", 33, 0},
      {1000, 80, "<Down><Down><Right>", 33, 0},
      {1000, 80, "kh<Up><Left>", 0, 0},
      {1000, 80, "lllh", 2, 0},
      {1000, 80, "G", 999, 640},
      {1000, 80, "Gg", 0, 0},
      {1000, 80, "Gk", 983, 640},
      {1000, 80, " ", 368, 368},
      {1000, 80, "<PgDn>", 368, 368},
      {1000, 80, "  b", 368, 272},
      {1000, 80, "   ", 999, 640},
      {1000, 80, "<PgUp>", 0, 0},
      {1000, 80, "jjjjjjjjjjjjjjjjjjjjjjj", 368, 16},
      {1000, 80, "jjjjjjjjjjjjjjjjjjjjjjjkkkkkkkkkkkkkkkkkkkkkkkk", 0, 0},
      {1000, 80, "ll<End>", 15, 0},
      {1000, 80, "jll<End><Home>", 16, 0},
      // The last line is short: End, and a line down into it, stop at the
      // last byte; a line down from it goes nowhere.
      {20, 80, "G<Home>", 16, 0},
      {20, 80, "j<End>", 19, 0},
      {20, 80, "lllllllllllj", 19, 0},
      {20, 80, "lllllllllllljj", 19, 0},
      {0, 80, "Gjl <End>", 0, 0},
      {1, 80, "Gjl", 0, 0},
      // 40 columns hold 4 bytes a line.
      {1000, 40, "jjl", 9, 0},
      {1000, 40, "G", 999, 908},
      // Unbound keys do nothing.
      {1000, 80, "xyz<C-l>", 0, 0},
  };
  // Every case uses 24 rows, which leaves 23 dump rows.
  for (const Case& c : cases) {
    const ViewState state = afterKeys(c.size, c.columns, 24, c.keys);
    EXPECT_EQ(state.cursor, c.cursor) << c.keys << " on " << c.size << " bytes";
    EXPECT_EQ(state.top, c.top) << c.keys << " on " << c.size << " bytes";
    // Esc and q quit, so none of these scripts may contain them.
    EXPECT_FALSE(state.quit) << c.keys;
  }
}

TEST(ViewCommands, QuitRedrawAndInspector) {
  EXPECT_TRUE(afterKeys(100, 80, 24, "q").quit);
  EXPECT_TRUE(afterKeys(100, 80, 24, "<Esc>").quit);
  EXPECT_TRUE(afterKeys(100, 80, 24, "<C-c>").quit);
  EXPECT_TRUE(afterKeys(100, 80, 24, "<C-l>").redraw);
  // At 24 rows the dump and the inspector share the 23 rows above the status line.
  const ViewState open = afterKeys(100, 80, 24, "i");
  EXPECT_TRUE(open.inspector);
  EXPECT_EQ(open.layout.dump_rows + open.layout.inspector_rows, 23);
  EXPECT_GT(open.layout.inspector_rows, 0);
  // A second i hides the inspector, and the dump gets all 23 rows back.
  EXPECT_EQ(afterKeys(100, 80, 24, "ii").layout.dump_rows, 23);
  // At 10 rows only 9 are free, too few for the readings and three dump rows, so the inspector
  // gets none and says so.
  const ViewState low = afterKeys(100, 80, 10, "i");
  EXPECT_EQ(low.layout.inspector_rows, 0);
  EXPECT_EQ(low.message, "the inspector needs a taller terminal");
}

TEST(ViewCommands, TheWheelMovesThreeLines) {
  const FakeViewSource source({});
  ViewState state = openView(1000, 0, 80, 24);
  const term::MouseEvent down{term::MouseAction::WheelDown, term::MouseButton::None, 0, 0, 0};
  const term::MouseEvent up{term::MouseAction::WheelUp, term::MouseButton::None, 0, 0, 0};
  const term::MouseEvent press{term::MouseAction::Press, term::MouseButton::Left, 5, 5, 0};
  handleMouse(state, down, source);
  handleMouse(state, down, source);
  // Two wheel-downs are 2 * 3 lines of 16 bytes; one wheel-up brings the cursor back to 48, and
  // the press at column 5 falls on the offset digits, so it moves nothing.
  EXPECT_EQ(state.cursor, 96u);
  handleMouse(state, up, source);
  handleMouse(state, press, source);
  EXPECT_EQ(state.cursor, 48u);
}

// 80 columns: the hex digits of byte i from column 11 + 2i + i/2, its
// character at 53 + i.
TEST(ViewCommands, AClickPlacesTheCursorOnTheByteUnderIt) {
  struct Click {
    std::uint16_t column;
    std::uint16_t row;
    std::uint64_t cursor;
  };
  // Column 15 is 4 past the first hex column, the space after a pair, so nothing moves. Column 16
  // is pair 1, digit 0, which is byte 2. Column 49 is pair 7, digit 3, which is byte 15. Column 58
  // on row 1 is character 5, offset 16 + 5 = 21.
  const Click clicks[] = {
      {11, 0, 0},  {12, 0, 0},  {14, 0, 1}, {15, 0, 7},  // the gap after a pair
      {16, 0, 2},  {49, 0, 15}, {50, 0, 7}, {53, 0, 0}, {68, 0, 15},
      {10, 0, 7},  {52, 0, 7},  {69, 0, 7}, {70, 0, 7}, {11, 23, 7},  // the status line
      {58, 1, 21}, {59, 1, 7},                                        // 22 is past the end
  };
  const FakeViewSource source({});
  for (const Click& c : clicks) {
    // Each click starts from a fresh state at 7, so an expected 7 means the click did nothing.
    ViewState state = openView(22, 7, 80, 24);
    handleMouse(state, {term::MouseAction::Press, term::MouseButton::Left, c.column, c.row, 0},
                source);
    EXPECT_EQ(state.cursor, c.cursor) << c.column << "," << c.row;
  }
  ViewState scrolled = afterKeys(1000, 80, 24, "G");  // the top line is 640
  // Row 2, column 53, is byte 0 of the line at 640 + 32 = 672.
  handleMouse(scrolled, {term::MouseAction::Press, term::MouseButton::Left, 53, 2, 0}, source);
  EXPECT_EQ(scrolled.cursor, 672u);
  // A right press is not a left press or a wheel, so it is ignored.
  handleMouse(scrolled, {term::MouseAction::Press, term::MouseButton::Right, 54, 2, 0}, source);
  EXPECT_EQ(scrolled.cursor, 672u);
}

TEST(ViewCommands, ResizeKeepsTheCursorInView) {
  ViewState state = afterKeys(1000, 80, 24, "G");
  resize(state, 80, 12);
  EXPECT_EQ(state.cursor, 999);
  // At 12 rows there are 11 dump rows; the cursor's line, 992, becomes the bottom row, so the top
  // is 832.
  EXPECT_EQ(state.top, 992 - 10 * 16);
  resize(state, 40, 12);  // 4 bytes a line: the top stays on a line start
  EXPECT_EQ(state.layout.bytes_per_line, 4);
  EXPECT_EQ(state.top % 4, 0);
  EXPECT_LE(state.top, 996);
  EXPECT_GE(state.top + 11 * 4, 996);
  // Even 2 bytes a line need 22 columns, so 10 columns leave no dump rows.
  resize(state, 10, 12);
  EXPECT_TRUE(state.layout.tooSmall());
  resize(state, 80, 24);
  // The cursor is still 999, so the top goes back to the lowest one, 640.
  EXPECT_EQ(state.top, 640);
}

TEST(ViewLayout, BytesALineShrinkToTheWidth) {
  struct Width {
    std::uint16_t columns;
    std::uint64_t size;
    std::uint16_t bytes;
    bool fits;
  };
  // With 8 offset digits, 16 bytes need 71 columns, 8 bytes need 43, 4 bytes need 29 and 2 bytes
  // need 22. An input of 2^36 bytes needs a ninth digit, so 16 bytes then need 72 columns.
  const Width widths[] = {
      {80, 100, 16, true},        {71, 100, 16, true},       {70, 100, 8, true},
      {43, 100, 8, true},         {42, 100, 4, true},        {22, 100, 2, true},
      {21, 100, 2, false},        {71, 1ULL << 36, 8, true},  // 9 offset digits
      {72, 1ULL << 36, 16, true},
  };
  for (const Width& w : widths) {
    const ViewLayout layout = layoutFor(w.columns, 24, w.size, false);
    EXPECT_EQ(layout.bytes_per_line, w.bytes) << w.columns;
    EXPECT_EQ(!layout.tooSmall(), w.fits) << w.columns;
  }
  // A single row is all status line, which leaves no dump rows.
  EXPECT_TRUE(layoutFor(80, 1, 100, false).tooSmall());
}

}  // namespace
}  // namespace lumo
