/*
 * Drives search, jump history and follow through handleKey on a 64-byte source, running any search
 * to completion after each key so its result is settled before the next key. Each script starts
 * from a fresh view at cursor 0, and expectCases checks the cursor, the status message and that
 * the viewer did not quit. The history cases show that searches, `:` and f are jumps while plain
 * moves are not. The follow cases set the source's offset word per case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_script_test_support.h"
#include "viewer/search_commands.h"
#include "viewer/status_line.h"
#include "viewer/view_commands.h"

namespace lumo {
namespace {

// 64 bytes: "\x7f" "ELF" at 0, "ELF" again at 40; at 8 a u32 and a u64
// that hold 48 little-endian; at 16 a u32 that holds 48 big-endian.
std::vector<std::uint8_t> jumpBytes() {
  // Starts from bytes equal to their offsets, so any byte not overwritten below still reads as its
  // offset.
  std::vector<std::uint8_t> bytes = countingBytes(64);
  const std::string_view elf =
      "\x7f"
      "ELF";
  std::copy(elf.begin(), elf.end(), bytes.begin());
  // Copies only "ELF" at 40, without the 0x7f byte.
  std::copy(elf.begin() + 1, elf.end(), bytes.begin() + 40);
  // At 8, 30 then seven zeros read 48 as u32 LE and u64 LE. At 16, 00 00 00 30 reads 48 as u32 BE,
  // and the 01 after it makes the u64 BE 0x3001000000.
  const std::uint8_t words[] = {0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30, 1, 0, 0, 0};
  std::copy(std::begin(words), std::end(words), bytes.begin() + 8);
  return bytes;
}

// Types the keys, running each search to its end before the next key.
ViewState afterKeys(FakeViewSource& source, std::string_view keys) {
  // The 0 is the starting cursor; the view is 80 by 24.
  ViewState state = openView(source.size(), 0, 80, 24);
  for (const term::KeyEvent& key : keyScript(keys)) {
    handleKey(state, key, source);
    while (state.search) continueSearch(state, source);
  }
  return state;
}

struct Case {
  std::string_view keys;
  std::uint64_t cursor;
  std::string_view message;
};

void expectCases(FakeViewSource& source, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ViewState state = afterKeys(source, c.keys);
    EXPECT_EQ(state.cursor, c.cursor) << c.keys;
    EXPECT_EQ(state.message, c.message) << c.keys;
    EXPECT_FALSE(state.quit) << c.keys;
  }
}

TEST(JumpKeys, SearchesFindWrapAndSayWhy) {
  FakeViewSource source(jumpBytes());
  expectCases(source, {
                          {"/ELF<Enter>", 1, ""},
                          {"/ELF<Enter>n", 40, ""},
                          {"/ELF<Enter>nn", 1, "search wrapped to the start"},
                          {"/ELF<Enter>N", 40, "search wrapped to the end"},
                          {"/ELF<Enter>nN", 1, ""},
                          {"/ELF<Enter>NNN", 40, "search wrapped to the end"},
                          {"\\7f 45<Enter>", 0, "search wrapped to the start"},
                          {"\\45 ?? 46<Enter>n", 40, ""},
                          {"\\454C46<Enter>", 1, ""},
                          {"/xyz<Enter>", 0, "`xyz` not found"},
                          {"l/xyz<Enter>", 1, "`xyz` not found"},
                          {"\\4<Enter>", 0, "`4` has an odd digit"},
                          {"/<Enter>", 0, ""},
                          {"n", 0, "no search yet: / for text, \\ for bytes"},
                      });
  // Two Backspaces erase the pattern and the third closes the empty prompt, so q quits.
  EXPECT_TRUE(afterKeys(source, "/EL<BS><BS><BS>q").quit);  // the prompt closed, q quits
  const ViewState found = afterKeys(source, "/ELF<Enter>n");
  // The last find is kept as its offset and length.
  ASSERT_TRUE(found.match);
  EXPECT_EQ(found.match->offset, 40u);
  EXPECT_EQ(found.match->size, 3u);
}

TEST(JumpKeys, EscStopsARunningSearch) {
  FakeViewSource source(jumpBytes());
  ViewState state = openView(source.size(), 5, 80, 24);
  // No continueSearch runs here, so the search is still under way when Esc arrives.
  for (const term::KeyEvent& key : keyScript("/ELF<Enter>")) handleKey(state, key, source);
  ASSERT_TRUE(state.search);
  EXPECT_EQ(statusText(state, {}, 80), "0x5 (5) of 64  searching for `ELF`: 0% (Esc stops)");
  handleKey(state, {term::Key::Escape, 0, 0}, source);
  EXPECT_FALSE(state.search);
  EXPECT_FALSE(state.quit);
  EXPECT_EQ(state.cursor, 5u);
  EXPECT_EQ(state.message, "search cancelled");
  // While a prompt is open, the status line shows the text typed so far.
  EXPECT_EQ(statusText(afterKeys(source, "\\7f"), {}, 80), "\\7f");
}

TEST(JumpKeys, HistoryGoesBackAndForward) {
  FakeViewSource source(jumpBytes());
  // Each jump remembers the place it left. Backspace and Ctrl-O go back, and Tab and Ctrl-I go
  // ahead. A new jump after going back clears the later list, so ":16, back, :32, Tab" has nothing
  // later. ":0" from 0 moves nothing and so is no jump.
  expectCases(source, {
                          {"<BS>", 0, "no earlier jump"},
                          {"<Tab>", 0, "no later jump"},
                          {"/ELF<Enter><BS>", 0, ""},
                          {"/ELF<Enter>n<BS>", 1, ""},
                          {"/ELF<Enter>n<BS><BS><BS>", 0, "no earlier jump"},
                          {"/ELF<Enter>n<BS><BS><Tab>", 1, ""},
                          {"/ELF<Enter>n<BS><BS><Tab><Tab>", 40, ""},
                          {":16<Enter>:32<Enter><C-o><C-o><C-i>", 16, ""},
                          {":16<Enter>jj:32<Enter><BS>", 48, ""},  // back to where it left
                          {":16<Enter><BS>:32<Enter><Tab>", 32, "no later jump"},
                          {":0<Enter><BS>", 0, "no earlier jump"},  // no move, no jump
                          {"lll<BS>", 3, "no earlier jump"},        // a move is no jump
                          {":8<Enter>f<BS>", 8, ""},
                      });
}

TEST(JumpKeys, FollowReadsTheWordInTheSourcesOrder) {
  struct FollowCase {
    OffsetWord word;
    std::string_view keys;
    std::uint64_t cursor;
    std::string_view message;
  };
  // Each word is given as byte order first (true for big-endian), then width in bytes.
  const OffsetWord u32le{false, 4};
  const OffsetWord u64le{false, 8};
  const OffsetWord u32be{true, 4};
  const OffsetWord u64be{true, 8};
  // At 60, a u32 LE reads the counting bytes 3c 3d 3e 3f, which is past 64. At 61 only three bytes
  // remain, and at 60 a u64 would need eight.
  const FollowCase cases[] = {
      {u32le, ":8<Enter>f", 48, ""},
      {u64le, ":8<Enter>f", 48, ""},
      {u32be, ":16<Enter>f", 48, ""},
      {u32le, ":16<Enter>f", 16, "the u32 LE here holds 0x30000000, past the end (64 bytes)"},
      {u64be, ":16<Enter>f", 16, "the u64 BE here holds 0x3001000000, past the end (64 bytes)"},
      {u64le, ":60<Enter>f", 60, "no u64 LE here: it would run past the end"},
      {u32le, ":60<Enter>f", 60, "the u32 LE here holds 0x3f3e3d3c, past the end (64 bytes)"},
      {u32le, ":61<Enter>f", 61, "no u32 LE here: it would run past the end"},
  };
  for (const FollowCase& c : cases) {
    // A fresh source per case, since each case sets its own offset word.
    FakeViewSource source(jumpBytes());
    source.word = c.word;
    const ViewState state = afterKeys(source, c.keys);
    EXPECT_EQ(state.cursor, c.cursor) << c.keys;
    EXPECT_EQ(state.message, c.message) << c.keys;
  }
}

}  // namespace
}  // namespace lumo
