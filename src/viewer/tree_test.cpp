/*
 * Checks the structure tree: its keys and focus, how it follows the cursor, mouse clicks, how it
 * shares the terminal width with the dump, and the drawn frame. Each case replays a key script
 * from a fresh view over one fixed layout whose structures are numbered 0 to 6 in list order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_script_test_support.h"
#include "viewer/structure_tree.h"
#include "viewer/view_commands.h"
#include "viewer/view_frame.h"

namespace lumo {
namespace {

// A header, a table of four entries, a trailer (64 bytes).
FakeViewSource treeSource() {
  // Entry 2's label carries a control byte so that escaping shows up in the tree and in the path.
  return FakeViewSource(countingBytes(64), {
                                               {0, 16, "header"},
                                               {16, 32, "table"},
                                               {16, 8, "entry 0"},
                                               {24, 8, "entry 1"},
                                               {32, 8, "entry 2 \x1b[31m"},
                                               {40, 4, "entry 3"},
                                               {52, 12, "trailer"},
                                           });
}

ViewState afterKeys(FakeViewSource& source, std::string_view keys, std::uint16_t columns = 60,
                    std::uint16_t rows = 12) {
  // Defaults to 60 by 12, where with the tree shown the dump keeps 8 bytes a line.
  ViewState state = openView(source.size(), 0, columns, rows);
  for (const term::KeyEvent& key : keyScript(keys)) handleKey(state, key, source);
  return state;
}

// The numbers of the structures the tree shows, in order.
std::string shownRows(const ViewSource& source, const ViewState& state) {
  std::string shown;
  for (const TreeRow& row : treeRows(source, state.tree)) {
    if (!shown.empty()) shown += ' ';
    shown += std::to_string(row.number);
  }
  return shown;
}

TEST(Tree, KeysFocusOpenFoldAndGo) {
  struct Case {
    std::string_view keys;
    std::uint32_t selected;
    std::uint64_t cursor;
    std::string_view rows;
    bool focused = true;
  };
  // With nothing opened the rows are the header, the table and the trailer; `<Right>` and space
  // open the table, `l` descends and `h` climbs, and `<Left>` or a second space folds it.
  const Case cases[] = {
      {"t", 0, 0, "0 1 6"},
      {"tj", 1, 0, "0 1 6"},  // the tree's moves leave the cursor
      {"tj<Enter>", 1, 16, "0 1 6"},
      {"tj<Enter><BS>", 0, 0, "0 1 6"},  // a jump: back goes to the header
      {"tj<Right>", 1, 0, "0 1 2 3 4 5 6"},
      {"tj<Right>l", 2, 0, "0 1 2 3 4 5 6"},
      {"tj<Right>lh", 1, 0, "0 1 2 3 4 5 6"},  // a leaf goes out to its parent
      {"tj<Right><Left>", 1, 0, "0 1 6"},
      {"tj ", 1, 0, "0 1 2 3 4 5 6"},
      {"tj  ", 1, 0, "0 1 6"},
      {"tkkk", 0, 0, "0 1 6"},
      {"tjjjjj", 6, 0, "0 1 6"},
      {"tjjj<Enter>", 6, 52, "0 1 6"},
      {"t]", 2, 16, "0 1 2 3 4 5 6"},  // dump keys still work, and the tree follows
      {"t<Esc>", 0, 0, "0 1 6", false},
      {"t<Esc>j", 0, 8, "0 1 6", false},            // 8 bytes a line
      {"t<Esc>jj", 2, 16, "0 1 2 3 4 5 6", false},  // the innermost at the table's start
      {"t<Esc>jjj", 3, 24, "0 1 2 3 4 5 6", false},
      {"t<Esc>t", 0, 0, "0 1 6"},
      {"s.x<Enter>t:0x21<Enter>", 4, 33, "0 1 2 3 4 5 6"},
      {":50<Enter>t", kNoStructure, 50, "0 1 6"},
  };
  FakeViewSource source = treeSource();
  for (const Case& c : cases) {
    // Every script here must leave the tree shown and the viewer running; only the checks after
    // the loop hide it or quit.
    const ViewState state = afterKeys(source, c.keys);
    EXPECT_TRUE(state.tree.shown) << c.keys;
    EXPECT_EQ(state.tree.selected, c.selected) << c.keys;
    EXPECT_EQ(state.cursor, c.cursor) << c.keys;
    EXPECT_EQ(shownRows(source, state), c.rows) << c.keys;
    EXPECT_EQ(state.tree.focused, c.focused) << c.keys;
    EXPECT_FALSE(state.quit) << c.keys;
  }
  // `t` from the focused tree hides it; `q` quits even while the tree has the keys; Esc leaves the
  // tree, and a second Esc from the dump quits.
  EXPECT_FALSE(afterKeys(source, "tt").tree.shown);
  EXPECT_TRUE(afterKeys(source, "tq").quit);
  EXPECT_TRUE(afterKeys(source, "t<Esc><Esc>").quit);
}

TEST(Tree, AClickSelectsAndPlacesTheCursor) {
  FakeViewSource source = treeSource();
  ViewState state = afterKeys(source, "t<Esc>");
  const auto press = [](std::uint16_t column, std::uint16_t row) {
    return term::MouseEvent{term::MouseAction::Press, term::MouseButton::Left, column, row, 0};
  };
  handleMouse(state, press(50, 5), source);  // below the last line: nothing
  EXPECT_EQ(state.cursor, 0u);
  EXPECT_FALSE(state.tree.focused);
  handleMouse(state, press(50, 1), source);
  EXPECT_EQ(state.cursor, 16u);
  EXPECT_EQ(state.tree.selected, 1u);
  EXPECT_TRUE(state.tree.focused);
  handleMouse(state, press(11, 5), source);  // a byte of the dump: 40, entry 3
  EXPECT_EQ(state.cursor, 40u);
  // The tree's selection follows the cursor after a dump click, as it does after a key.
  EXPECT_EQ(state.tree.selected, 5u);
}

// The tree takes what the dump leaves: 16 bytes a line stay at 80 columns,
// fewer on narrower terminals, and no tree where even 2 leave too little.
TEST(Tree, SharesTheWidthWithTheDump) {
  struct Case {
    std::uint16_t columns;
    std::uint16_t bytes;
    std::uint16_t tree_columns;
  };
  // At 29 columns no tree fits, so the dump takes 4 bytes a line and the message is set.
  const Case cases[] = {{80, 16, 9}, {79, 16, 8}, {78, 8, 35}, {60, 8, 17}, {30, 2, 8}, {29, 4, 0}};
  FakeViewSource source = treeSource();
  for (const Case& c : cases) {
    const ViewState state = afterKeys(source, "t", c.columns, 24);
    EXPECT_EQ(state.layout.bytes_per_line, c.bytes) << c.columns;
    EXPECT_EQ(state.layout.tree_columns, c.tree_columns) << c.columns;
    EXPECT_EQ(state.message, c.tree_columns ? "" : "the tree needs a wider terminal");
  }
  // Hiding it gives the width back.
  EXPECT_EQ(afterKeys(source, "tt", 78, 24).layout.bytes_per_line, 16);
}

// Frame rows as plain text, top to bottom.
std::vector<std::string> rowsOf(const screen::Frame& frame) {
  std::vector<std::string> rows;
  for (std::uint16_t row = 0; row < frame.height(); ++row) rows.push_back(frame.rowText(row));
  return rows;
}

TEST(Tree, FrameBesideTheDump) {
  FakeViewSource source = treeSource();
  // Cursor 33 lies in entry 2, so the tree opens the table and selects it, and the path in the
  // status line ends with its escaped label.
  const ViewState state = afterKeys(source, ":33<Enter>t");
  const screen::Frame frame = drawView(state, source, {});
  // Eight dump lines and three blank ones fill the 11 rows above the status line; the separator
  // sits at column 43, and the 16 columns of tree text are cut at the right edge, as on entry 2's
  // line.
  const std::vector<std::string> expected = {
      "00000000 | 0001 0203 0405 0607 | ........ |\u2502  0 header      ",
      "00000008 | 0809 0a0b 0c0d 0e0f | ........ |\u2502\u25be 1 table       ",
      "00000010 | 1011 1213 1415 1617 | ........ |\u2502    2 entry 0   ",
      "00000018 | 1819 1a1b 1c1d 1e1f | ........ |\u2502    3 entry 1   ",
      "00000020 | 2021 2223 2425 2627 |  !\"#$%&' |\u2502    4 entry 2 \\x",
      "00000028 | 2829 2a2b 2c2d 2e2f | ()*+,-./ |\u2502    5 entry 3   ",
      "00000030 | 3031 3233 3435 3637 | 01234567 |\u2502  6 trailer     ",
      "00000038 | 3839 3a3b 3c3d 3e3f | 89:;<=>? |\u2502                ",
      "                                           \u2502                ",
      "                                           \u2502                ",
      "                                           \u2502                ",
      "0x21 (33) of 64  table \u203a entry 2 \\x1b[31m                   ",
  };
  EXPECT_EQ(rowsOf(frame), expected);
  // The selected line is reversed while the tree has the keys, else
  // underlined; the rest of the tree is plain.
  EXPECT_TRUE(frame.at(50, 4).style.reverse);
  EXPECT_FALSE(frame.at(50, 3).style.reverse);
  // Esc hands the keys back to the dump, which changes only the style of the selection.
  const ViewState left = afterKeys(source, ":33<Enter>t<Esc>");
  const screen::Frame unfocused = drawView(left, source, {});
  EXPECT_TRUE(unfocused.at(50, 4).style.underline);
  EXPECT_FALSE(unfocused.at(50, 4).style.reverse);
}

}  // namespace
}  // namespace lumo
