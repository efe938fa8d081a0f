/*
 * Renders frames after key scripts over a 40-byte fake input with three nested structures, and
 * compares the row text and cell styles with what is expected: match underlines, the reversed
 * cursor cells, palette colors, uppercase digits, the key list, the status line's prompt, path and
 * messages, and the inspector's readings. A last test renders one frame after another through a
 * single FrameWriter and checks how much each write takes.
 */
#include "viewer/view_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/frame_writer.h"
#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_list.h"
#include "viewer/key_script_test_support.h"
#include "viewer/key_table.h"
#include "viewer/search_commands.h"
#include "viewer/view_commands.h"

namespace lumo {
namespace {

// Each row's text from top to bottom, so whole screens can be compared at once.
std::vector<std::string> rowsOf(const screen::Frame& frame) {
  std::vector<std::string> rows;
  for (std::uint16_t row = 0; row < frame.height(); ++row) rows.push_back(frame.rowText(row));
  return rows;
}

// A 40-byte input: "\x7f" "ELF", then the bytes 4 to 39 themselves.
std::vector<std::uint8_t> elfLike() {
  std::vector<std::uint8_t> bytes = countingBytes(40);
  bytes[0] = 0x7f;
  bytes[1] = 'E';
  bytes[2] = 'L';
  bytes[3] = 'F';
  // Byte 36 becomes 'A', which shows in the text column of row 9.
  bytes[36] = 'A';
  return bytes;
}

// Offset, length and name. Each structure lies inside the one before, and the last name holds an
// escape sequence so the status line's escaping can be checked.
const std::vector<FakeStructure> kStructures = {
    {0, 40, "file header"},
    {16, 8, "table"},
    {20, 4, "entry 1 \x1b[31m"},
};

screen::Frame frameAfter(std::string_view keys, const ViewLook& look = {},
                         std::uint16_t columns = 40, std::uint16_t rows = 12) {
  FakeViewSource source(elfLike(), kStructures);
  ViewState state = openView(source.size(), 0, columns, rows);
  // A search may take several steps; it is run to the end after each key, so the next key and the
  // frame see its result.
  for (const term::KeyEvent& key : keyScript(keys)) {
    handleKey(state, key, source);
    while (state.search) continueSearch(state, source);
  }
  return drawView(state, source, look);
}

TEST(ViewFrame, AMatchIsUnderlinedInBothColumns) {
  // With 4 bytes a line, row 9 holds 36 to 39.
  const screen::Frame frame = frameAfter("/%&<Enter>");  // 37 and 38: row 9, bytes 1 and 2
  for (std::uint16_t row = 0; row < 11; ++row) {
    for (std::uint16_t column = 0; column < 40; ++column) {
      // Byte 1's digits are at 13 and 14 and byte 2's at 16 and 17, with the gap between pairs at
      // 15 left plain; their characters are at 24 and 25.
      const bool match = row == 9 && ((column >= 13 && column <= 17 && column != 15) ||
                                      column == 24 || column == 25);
      EXPECT_EQ(frame.at(column, row).style.underline, match) << column << "," << row;
    }
  }
  // The search put the cursor on the match's first byte, 37 or 0x25.
  EXPECT_EQ(frame.rowText(11), "0x25 (37) of 40  file header            ");
}

// Each binding of both key tables must appear on some line of the key list, with its name at the
// line's start or between spaces and with its help text.
TEST(ViewFrame, TheKeyListComesFromTheKeyTable) {
  const std::vector<std::string> lines = keyListLines();
  std::vector<KeyBinding> bindings(keyTable().begin(), keyTable().end());
  bindings.insert(bindings.end(), treeKeyTable().begin(), treeKeyTable().end());
  for (const KeyBinding& binding : bindings) {
    const std::string name = keyName(binding.key);
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      const bool named =
          line.starts_with(name + " ") || line.find(" " + name + " ") != std::string::npos;
      return named && line.find(binding.help) != std::string::npos;
    });
    EXPECT_TRUE(listed) << name << ": " << binding.help;
  }
  EXPECT_EQ(keyName({term::Key::Char, 'o', term::kCtrl}), "Ctrl-O");
  EXPECT_EQ(keyName({term::Key::Char, ' ', 0}), "Space");
  EXPECT_EQ(keyName({term::Key::PageDown, 0, 0}), "PgDn");
  // At 80x24 every line shows; at 40x12 the last row says some do not.
  const std::vector<std::string> shown = rowsOf(frameAfter("?", {}, 80, 24));
  for (const std::string& line : lines) {
    const bool found = std::any_of(shown.begin(), shown.end(), [&](const std::string& row) {
      return row.find(line) != std::string::npos;
    });
    EXPECT_TRUE(found) << line;
  }
  // At 40x12 the list is cut short; row 10, the last one above the status line, says so.
  const std::vector<std::string> small = rowsOf(frameAfter("?"));
  EXPECT_EQ(small[10], "(more keys on a larger terminal)        ");
  // The first row still starts like the list's first line.
  EXPECT_EQ(small[0].substr(0, 17), lines[0].substr(0, 17));
  // Any key closes it and does nothing else.
  EXPECT_EQ(rowsOf(frameAfter("?q")), rowsOf(frameAfter("")));
}

TEST(ViewFrame, DumpAndStatusAt40x12) {
  // 40 columns hold 4 bytes a line; the path is escaped and shortened in
  // its middle.
  const std::vector<std::string> expected = {
      "00000000 | 7f45 4c46 | .ELF |           ",  "00000004 | 0405 0607 | .... |           ",
      "00000008 | 0809 0a0b | .... |           ",  "0000000c | 0c0d 0e0f | .... |           ",
      "00000010 | 1011 1213 | .... |           ",  "00000014 | 1415 1617 | .... |           ",
      "00000018 | 1819 1a1b | .... |           ",  "0000001c | 1c1d 1e1f | .... |           ",
      "00000020 | 2021 2223 |  !\"# |           ", "00000024 | 4125 2627 | A%&' |           ",
      "                                        ",  "0x15 (21) of 40  file header\u2026 1 \\x1b[31m",
  };
  // Five lines of 4 and one byte put the cursor at 21, inside all three structures, so the path is
  // long enough to be cut.
  EXPECT_EQ(rowsOf(frameAfter("jjjjjl")), expected);
}

TEST(ViewFrame, TheCursorIsReversedInBothColumnsOnly) {
  const screen::Frame frame = frameAfter("jjjjjl");  // 0x15: row 5, byte 1
  for (std::uint16_t row = 0; row < 11; ++row) {
    for (std::uint16_t column = 0; column < 40; ++column) {
      // Byte 1 of row 5: its digits at 13 and 14 and its character at 24.
      const bool cursor = row == 5 && (column == 13 || column == 14 || column == 24);
      EXPECT_EQ(frame.at(column, row).style.reverse, cursor) << column << "," << row;
    }
  }
}

TEST(ViewFrame, ColorsComeFromThePalette) {
  ViewLook look;
  look.color = true;
  const screen::Frame frame = frameAfter("", look);
  // The test expects palette[0] on the digits of 0x7f and on 'E', while the dot shown for 0x7f and
  // the separator are dim.
  const TextStyle normal = look.palette[0];
  EXPECT_EQ(frame.at(11, 0).style.text, normal);  // "7f"
  EXPECT_EQ(frame.at(24, 0).style.text, normal);  // "E"
  EXPECT_TRUE(frame.at(23, 0).style.text.dim);    // "." of 0x7f
  EXPECT_TRUE(frame.at(9, 0).style.text.dim);     // "|"
  EXPECT_TRUE(frame.at(11, 0).style.reverse);     // the cursor, also in color
  // Without color nothing is dimmed.
  EXPECT_FALSE(frameAfter("").at(23, 0).style.text.dim);
}

TEST(ViewFrame, StatusLineShowsThePromptAndMessages) {
  struct Case {
    std::string_view keys;
    std::string status;
  };
  // While a prompt is open its text takes the status line's place. A bad offset leaves the cursor
  // at 0 and shows a message, which the next key clears.
  const Case cases[] = {
      {":0x2", ":0x2"},
      {":0x24<Enter>", "0x24 (36) of 40  file header"},
      {":zz<Enter>", "0x0 (0) of 40  `zz` is not an offset"},
      {":zz<Enter>j", "0x4 (4) of 40  file header"},
      {"G", "0x27 (39) of 40  file header"},
  };
  for (const Case& c : cases) {
    std::string status = frameAfter(c.keys).rowText(11);
    // Trailing spaces are trimmed so the expected strings need no padding to 40.
    status.erase(status.find_last_not_of(' ') + 1);
    EXPECT_EQ(status, c.status) << c.keys;
  }
}

TEST(ViewFrame, UppercaseEmptyAndTooSmall) {
  ViewLook look;
  look.uppercase = true;
  // Row 2 holds bytes 8 to 11.
  EXPECT_EQ(frameAfter("", look).rowText(2), "00000008 | 0809 0A0B | .... |           ");
  FakeViewSource empty({});
  const ViewState state = openView(0, 0, 40, 12);
  const screen::Frame frame = drawView(state, empty, {});
  // An empty input still draws one dump line of separators only, with blank rows below it.
  EXPECT_EQ(frame.rowText(0), "00000000 |           |      |           ");
  EXPECT_EQ(frame.rowText(1), std::string(40, ' '));
  EXPECT_EQ(frame.rowText(11).substr(0, 13), "0x0 (0) of 0 ");
  FakeViewSource source(elfLike());
  // 20 columns are fewer than the 22 that two bytes a line need.
  const screen::Frame small = drawView(openView(40, 0, 20, 12), source, {});
  EXPECT_EQ(small.rowText(0), "terminal too small  ");
}

TEST(ViewFrame, InspectorReadsAtTheCursor) {
  FakeViewSource source(elfLike());
  ViewState state = openView(source.size(), 0, 60, 20);
  // ":24" is read as the decimal 24, as the assert shows; i then opens the inspector.
  for (const term::KeyEvent& key : keyScript(":24<Enter>i")) handleKey(state, key, source);
  ASSERT_EQ(state.cursor, 24);
  const screen::Frame frame = drawView(state, source, {});
  const std::uint16_t first = state.layout.dump_rows;
  // Byte 24 holds 24 in this input.
  EXPECT_EQ(frame.rowText(first).substr(0, 14), "u8      24    ");
  // u64 at 24 reaches 31; u16 big-endian is 0x1819.
  EXPECT_EQ(frame.rowText(first + 2).substr(0, 40), "u16     6424                      6169  ");
  // G moves to 39, the last byte, where a 16-bit reading would run past the end, so both columns
  // show a dash.
  const screen::Frame end =
      drawView((handleKey(state, {term::Key::Char, 'G', 0}, source), state), source, {});
  EXPECT_EQ(end.rowText(first + 2).substr(0, 40), "u16     -                         -     ");
}

TEST(ViewFrame, InspectorColumnsHoldTheLongestReading) {
  // -2.2250738585072014e-308 little-endian: 24 characters.
  FakeViewSource source({0, 0, 0, 0, 0, 0, 0x10, 0x80});
  ViewState state = openView(source.size(), 0, 80, 24);
  handleKey(state, {term::Key::Char, 'i', 0}, source);
  const screen::Frame frame = drawView(state, source, {});
  // Row dump_rows + 9 is the f64 reading.
  const std::string f64 = frame.rowText(static_cast<std::uint16_t>(state.layout.dump_rows + 9));
  EXPECT_EQ(f64.substr(0, 36), "f64     -2.2250738585072014e-308  " + f64.substr(34, 2));
  // The label's 8 characters, the 24-character reading and two spaces end at 34, so the next
  // column starts there and is not blank.
  EXPECT_NE(f64[34], ' ');
}

// A one-byte move redraws the cursor's old and new cells and the status
// line, not the screen: a few dozen bytes.
TEST(ViewFrame, AOneByteMoveWritesLittle) {
  // Starting at 0xfe, the moves cross into the entry at 0x100 and out again, so the cursor, the
  // path and the structure style all change.
  FakeViewSource source(countingBytes(4096), {{0, 4096, "file"}, {0x100, 0x20, "entry"}});
  ViewLook look;
  look.color = true;
  ViewState state = openView(source.size(), 0x0fe, 80, 24);
  screen::FrameWriter writer;
  // The first write is the whole screen and is expected to be large; each later one goes through
  // the same writer and must stay at or under 200 bytes.
  const std::size_t first = writer.render(drawView(state, source, look)).size();
  for (const char key : std::string_view("lllhj")) {
    handleKey(state, {term::Key::Char, static_cast<char32_t>(key), 0}, source);
    const std::size_t written = writer.render(drawView(state, source, look)).size();
    EXPECT_LE(written, 200u) << key << " at " << state.cursor;
  }
  EXPECT_GT(first, 1000u);
}

}  // namespace
}  // namespace lumo
