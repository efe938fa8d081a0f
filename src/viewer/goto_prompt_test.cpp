/*
 * Checks gotoTarget on its own against a table of texts. It then drives the whole prompt through
 * handleKey with scripted keys on a 4096-byte zeroed source, checking the cursor, whether the
 * prompt is still open and the status message. A last script checks that Ctrl-C closes the prompt,
 * so that a following q quits.
 */
#include "viewer/goto_prompt.h"

#include <gtest/gtest.h>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_script_test_support.h"
#include "viewer/view_commands.h"

namespace lumo {
namespace {

// An input of 1 MiB + 16 bytes, the cursor at 0x100.
constexpr std::uint64_t kSize = (1 << 20) + 16;
constexpr std::uint64_t kCursor = 0x100;

TEST(GotoTarget, ReadsOffsetsAsSkipDoesAndSignedDistances) {
  struct Case {
    std::string_view text;
    bool ok;
    std::uint64_t offset;
    std::string_view why;
  };
  // Offsets in messages are hex and the size is decimal. Rejected text is backquoted, with the
  // escape byte shown as \x1b. A trailing space or a bare `-` or `0x` does not parse.
  const Case cases[] = {
      {"0x40", true, 0x40, ""},
      {"64", true, 64, ""},
      {"1MiB", true, 1 << 20, ""},
      {"0x100010", false, 0, "0x100010 is past the end (1048592 bytes)"},
      {"2MiB", false, 0, "0x200000 is past the end (1048592 bytes)"},
      {"+0x100", true, 0x200, ""},
      {"+0", true, kCursor, ""},
      {"-16", true, kCursor - 16, ""},
      {"-0x100", true, 0, ""},
      {"-0x101", false, 0, "that is before the start of the file"},
      {"+18446744073709551615", false, 0, "that is past the end (1048592 bytes)"},
      {"+-5", false, 0, "`+-5` is not an offset"},
      {"0x", false, 0, "`0x` is not an offset"},
      {"12 ", false, 0, "`12 ` is not an offset"},
      {"-", false, 0, "`-` is not an offset"},
      {"99999999999999999999", false, 0, "`99999999999999999999` is past 2^64"},
      {"1K", true, 1024, ""},
      {"x\x1b", false, 0, "`x\\x1b` is not an offset"},
  };
  for (const Case& c : cases) {
    const GotoTarget target = gotoTarget(c.text, kCursor, kSize);
    EXPECT_EQ(target.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(target.offset, c.offset) << c.text;
    }
    // Checked for every case, so an accepted target must carry an empty message.
    EXPECT_EQ(target.why, c.why) << c.text;
  }
}

TEST(GotoPrompt, TypingEditingAndClosing) {
  struct Case {
    std::string_view keys;
    std::uint64_t cursor;
    bool open;
    std::string_view message;
  };
  // The second script ends at 0x38, which is 0x40 + 8 - 0x10. Enter on an empty prompt moves
  // nothing, and `l` sets the cursor to 1 before the failing :zz keeps it there.
  const Case cases[] = {
      {":0x40<Enter>", 0x40, false, ""},
      {":0x40<Enter>:+8<Enter>:-0x10<Enter>", 0x38, false, ""},
      {":0x4<BS>8<Enter>", 0x8, false, ""},
      {":<BS>j", 16, false, ""},  // Backspace on an empty prompt closes it
      {":0x40<Esc>", 0, false, ""},
      {":0x40<C-c>q", 0, false, ""},  // q is a key again once the prompt is closed
      {":0x40", 0, true, ""},
      {":<Enter>", 0, false, ""},
      {"l:zz<Enter>", 1, false, "`zz` is not an offset"},
      {":99999<Enter>", 0, false, "0x1869f is past the end (4096 bytes)"},
  };
  FakeViewSource source(std::vector<std::uint8_t>(4096));
  for (const Case& c : cases) {
    // Each script starts from a fresh view at cursor 0 on the 4096-byte input.
    ViewState state = openView(4096, 0, 80, 24);
    for (const term::KeyEvent& key : keyScript(c.keys)) handleKey(state, key, source);
    EXPECT_EQ(state.cursor, c.cursor) << c.keys;
    EXPECT_EQ(state.prompt.has_value(), c.open) << c.keys;
    EXPECT_EQ(state.message, c.message) << c.keys;
  }
  ViewState quitting = openView(4096, 0, 80, 24);
  for (const term::KeyEvent& key : keyScript(":0x40<C-c>q")) handleKey(quitting, key, source);
  EXPECT_TRUE(quitting.quit);
}

}  // namespace
}  // namespace lumo
