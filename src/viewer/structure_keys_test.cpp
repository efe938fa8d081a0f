/*
 * Checks the structure keys `]`, `[`, `{`, `}` and the `s` prompt against one fixed layout by
 * replaying key scripts from a fresh view and comparing the resulting cursor, message or status
 * text. Structures are numbered 0 to 6 in the order of the entries below.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/key_script_test_support.h"
#include "viewer/status_line.h"
#include "viewer/view_commands.h"

namespace lumo {
namespace {

// 64 bytes: a header, a table of four entries with a gap at 44..47 after
// them, nothing at 48..51, a trailer. Two entries share a name.
FakeViewSource structuredSource() {
  // Each entry is offset, length, label and, where given, a name; entries 2 to 5 lie inside the
  // table, and entries 2 and 4 share `.text`.
  return FakeViewSource(countingBytes(64), {
                                               {0, 16, "header", "hdr"},
                                               {16, 32, "table"},
                                               {16, 8, "entry 0", ".text"},
                                               {24, 8, "entry 1", ".data"},
                                               {32, 8, "entry 2", ".text"},
                                               {40, 4, "entry 3", ".tdata"},
                                               {52, 12, "trailer", "trailer"},
                                           });
}

ViewState afterKeys(FakeViewSource& source, std::string_view keys) {
  // Every script starts from cursor 0 in an 80 by 24 view; the source is shared across cases.
  ViewState state = openView(source.size(), 0, 80, 24);
  for (const term::KeyEvent& key : keyScript(keys)) handleKey(state, key, source);
  return state;
}

struct Case {
  std::string_view keys;
  std::uint64_t cursor;
  std::string_view message;
};

void expectCases(const std::vector<Case>& cases) {
  FakeViewSource source = structuredSource();
  for (const Case& c : cases) {
    const ViewState state = afterKeys(source, c.keys);
    EXPECT_EQ(state.cursor, c.cursor) << c.keys;
    EXPECT_EQ(state.message, c.message) << c.keys;
  }
}

TEST(StructureKeys, BracketsStepAtTheInnermostLevel) {
  // From 40 the last entry has no later sibling, so `]` climbs to the top level and reaches the
  // trailer at 52; from the gap at 45 the innermost structure is the table itself.
  expectCases({
      {"]", 16, ""},
      {"]]", 24, ""},  // the table's start is its first entry's
      {"]]]]]", 52, ""},
      {"]]]]]]", 52, "no later structure here"},
      {":20<Enter>]", 24, ""},
      {":20<Enter>]]]", 40, ""},
      {":20<Enter>]]]]", 52, ""},  // past the last entry: the table's level
      {":20<Enter>[", 16, ""},
      {":20<Enter>[[", 0, ""},
      {":20<Enter>[[[", 0, "no earlier structure here"},
      {":45<Enter>]", 52, ""},  // in the table's gap: the table's level
      {":50<Enter>[", 16, ""},  // in no structure: the top level
      {":50<Enter>]", 52, ""},
      {"[", 0, "no earlier structure here"},
  });
}

TEST(StructureKeys, BracesGoToTheEdgesAndThenOutward) {
  // `{{` from 20 stops at 16 with a message because the entry and the table both start there; `}}`
  // goes to 23 and then to the table's last byte, 47.
  expectCases({
      {":20<Enter>{", 16, ""},
      {":20<Enter>{{", 16, "no structure starts before the cursor"},
      {":20<Enter>}", 23, ""},
      {":20<Enter>}}", 47, ""},
      {":20<Enter>}}}", 47, "no structure ends after the cursor"},
      {":45<Enter>{", 16, ""},
      {":50<Enter>{", 50, "no structure starts before the cursor"},
      {"}", 15, ""},
  });
}

TEST(StructureKeys, MovesAreJumpsInTheHistory) {
  // Backspace walks back through jumps and Tab or Ctrl-I forward, so every structure move and
  // section jump has to record history.
  expectCases({
      {"]]<BS>", 16, ""},
      {"]]<BS><BS>", 0, ""},
      {"]]<BS><BS><Tab>", 16, ""},
      {"]]<BS><BS><C-i><C-i>", 24, ""},
      {":20<Enter>}<BS>", 20, ""},
      {"s.data<Enter><BS>", 0, ""},
      {"s.data<Enter><BS><Tab>", 24, ""},  // Tab outside the prompt goes forward
  });
}

TEST(StructureKeys, SectionTakesANameOrANumber) {
  // Digits select by list number (3 is entry 1 at 24); a number past the list is reported like an
  // unknown name; an ambiguous name leaves the cursor and lists its numbers.
  expectCases({
      {"s.data<Enter>", 24, ""},
      {"s3<Enter>", 24, ""},
      {"s0<Enter>]s6<Enter>", 52, ""},
      {"s.text<Enter>", 0, "more than one section named `.text`: 2 4"},
      {"s99<Enter>", 0, "no section named `99`"},
      {"sfoo<Enter>", 0, "no section named `foo`"},
      {"s<Enter>", 0, ""},
      {"s.d<Tab><Enter>", 24, ""},
      {"str<Tab><Enter>", 52, ""},
      {"s.t<Tab>d<Tab><Enter>", 40, ""},
      {"s.d<Esc>", 0, ""},
  });
}

TEST(StructureKeys, TabCompletesAndListsWhatIsLeft) {
  struct Completion {
    std::string_view keys;
    std::string_view status;
  };
  // Completing `.` keeps only the first `.text` and lists names in list order; typing after a
  // failed Tab drops the hint.
  const Completion cases[] = {
      {"s.<Tab>", "section: .  .text .data .tdata"},
      {"s.t<Tab>", "section: .t  .text .tdata"},
      {"s.te<Tab>", "section: .text"},
      {"s.x<Tab>", "section: .x  no name starts so"},
      {"s.x<Tab>y", "section: .xy"},
  };
  FakeViewSource source = structuredSource();
  for (const Completion& c : cases) {
    EXPECT_EQ(statusText(afterKeys(source, c.keys), {}, 80), c.status) << c.keys;
  }
  // At 12 columns the 14-character line keeps 5 characters before the ellipsis and 6 after it.
  EXPECT_EQ(statusText(afterKeys(source, "s.d<Tab>"), {}, 12), "secti… .data");
}

}  // namespace
}  // namespace lumo
