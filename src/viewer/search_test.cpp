/*
 * Tests hex and text pattern parsing, findFirst and findLast on buffers, and SearchRun across
 * origins, directions and piece sizes. Case tables pair inputs with expected results. The
 * SearchRun cases run with pieces of 1 to 4 bytes, and the progress test counts the steps a run
 * takes and checks percent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/fake_view_source_test_support.h"
#include "viewer/search_pattern.h"
#include "viewer/search_run.h"

namespace lumo {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(SearchPattern, HexPatterns) {
  struct Case {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    std::vector<bool> any;
    std::string why;
  };
  const Case cases[] = {
      {"7f 45 4c 46", {0x7f, 0x45, 0x4c, 0x46}, {false, false, false, false}, ""},
      {"7F454c46", {0x7f, 0x45, 0x4c, 0x46}, {false, false, false, false}, ""},
      {" 7f ?? 4c ", {0x7f, 0, 0x4c}, {false, true, false}, ""},
      {"??00", {0, 0}, {true, false}, ""},
      {"", {}, {}, "no bytes to search for"},
      {"   ", {}, {}, "no bytes to search for"},
      {"7f 4", {}, {}, "`7f 4` has an odd digit"},
      {"7 f", {}, {}, "`7 f` has an odd digit"},
      {"7g", {}, {}, "`7g` is not a hexadecimal byte"},
      {"?0", {}, {}, "`?0` is not a hexadecimal byte"},
      {"?? ??", {}, {}, "a pattern of `??` only matches everywhere"},
  };
  for (const Case& c : cases) {
    const ParsedHexPattern parsed = hexPattern(c.text);
    EXPECT_EQ(parsed.why, c.why) << c.text;
    if (!c.why.empty()) {
      EXPECT_FALSE(parsed.pattern) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.pattern) << c.text;
    EXPECT_EQ(parsed.pattern->bytes, c.bytes) << c.text;
    EXPECT_EQ(parsed.pattern->any, c.any) << c.text;
  }
  EXPECT_EQ(hexPattern("7F454c46").pattern->shown, "7F 45 4c 46");
  // Control bytes are shown escaped, while the pattern's bytes still hold them raw.
  EXPECT_EQ(textPattern("a\x1b").shown, "a\\x1b");
}

TEST(SearchPattern, FindsInABuffer) {
  struct Case {
    std::string_view haystack;
    SearchPattern pattern;
    std::size_t from;
    std::size_t to;
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
  };
  const SearchPattern abc = textPattern("abc");
  const SearchPattern a_c = *hexPattern("61 ?? 63").pattern;
  const SearchPattern zero_b = *hexPattern("00 62").pattern;  // anchored on 0x62
  // In "aacazcabc", a_c matches at 0, 3 and 6, and within [1, 6) only 3 fits. zero_b matches at 1
  // and 3 of its five-byte haystack.
  const Case cases[] = {
      {"xxabcxxabc", abc, 0, 10, 2, 7},
      {"xxabcxxabc", abc, 3, 10, 7, 7},
      {"xxabcxxabc", abc, 0, 7, 2, 2},  // a start at 7 is outside [0, 7)
      {"xxabcxxabc", abc, 8, 10, {}, {}},
      {"xxabcxxab", abc, 0, 9, 2, 2},  // the second does not fit whole
      {"ab", abc, 0, 2, {}, {}},
      {"aacazcabc", a_c, 0, 9, 0, 6},
      {"aacazcabc", a_c, 1, 6, 3, 3},
      {"abac", a_c, 0, 4, {}, {}},
      {std::string_view("\0\0b\0b", 5), zero_b, 0, 5, 1, 3},
      {"", abc, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> hay = bytesOf(c.haystack);
    EXPECT_EQ(findFirst(c.pattern, hay, c.from, c.to), c.first) << c.haystack << " " << c.from;
    EXPECT_EQ(findLast(c.pattern, hay, c.from, c.to), c.last) << c.haystack << " " << c.from;
  }
}

struct RunResult {
  SearchStatus status;
  std::uint64_t found;
  bool wrapped;
  int steps;
};

// steps counts every call to step, including the last one, which returns Found or Absent.
RunResult runToEnd(std::string_view input, const SearchPattern& pattern, std::uint64_t origin,
                   bool forward, std::size_t piece) {
  FakeViewSource source(bytesOf(input));
  SearchRun run(pattern, source.size(), origin, forward, piece);
  int steps = 1;
  SearchStatus status = run.step(source);
  for (; status == SearchStatus::Running; ++steps) status = run.step(source);
  return {status, status == SearchStatus::Found ? run.found() : 0, run.wrapped(), steps};
}

// Pieces of 1 to 4 bytes put a piece's end inside every match.
TEST(SearchRun, FindsAcrossPiecesAndWraps) {
  struct Case {
    std::string_view input;
    std::string_view text;
    std::uint64_t origin;
    bool forward;
    SearchStatus status;
    std::uint64_t found;
    bool wrapped;
  };
  constexpr auto kFound = SearchStatus::Found;
  // In "..ELF....ELF..", matches start at 2 and 9. Forward from 14, the empty first span is
  // skipped, so the run counts as wrapped. Backward from 2, the run looks at [0,2) first and finds
  // 9 only after wrapping.
  const Case cases[] = {
      {"..ELF....ELF..", "ELF", 0, true, kFound, 2, false},
      {"..ELF....ELF..", "ELF", 3, true, kFound, 9, false},
      {"..ELF....ELF..", "ELF", 10, true, kFound, 2, true},
      {"..ELF....ELF..", "ELF", 2, true, kFound, 2, false},   // at the origin itself
      {"..ELF....ELF..", "ELF", 14, true, kFound, 2, true},   // from the end
      {"..ELF....ELF..", "ELF", 9, false, kFound, 2, false},  // before the origin only
      {"..ELF....ELF..", "ELF", 2, false, kFound, 9, true},
      {"..ELF....ELF..", "ELF", 0, false, kFound, 9, true},
      {"..ELF....ELF..", "ELF", 14, false, kFound, 9, false},
      {"ELF", "ELF", 1, true, kFound, 0, true},
      {"..ELF....ELF..", "ELG", 5, true, SearchStatus::Absent, 0, true},
      {"..ELF....ELF..", "ELG", 5, false, SearchStatus::Absent, 0, true},
      {"", "ELF", 0, true, SearchStatus::Absent, 0, false},
  };
  for (std::size_t piece = 1; piece <= 4; ++piece) {
    for (const Case& c : cases) {
      const RunResult got = runToEnd(c.input, textPattern(c.text), c.origin, c.forward, piece);
      const std::string what = std::string(c.text) + " from " + std::to_string(c.origin) +
                               (c.forward ? " forward" : " backward") + " in pieces of " +
                               std::to_string(piece);
      EXPECT_EQ(got.status, c.status) << what;
      EXPECT_EQ(got.found, c.found) << what;
      // wrapped is checked only for found cases, since an absent run has passed through both
      // spans.
      if (c.status == kFound) {
        EXPECT_EQ(got.wrapped, c.wrapped) << what;
      }
    }
  }
}

TEST(SearchRun, RunsInPiecesAndCountsProgress) {
  FakeViewSource source(std::vector<std::uint8_t>(100, 'x'));
  // Origin 30 and pieces of 20 give spans of 70 and 30 starts. That is four steps and then two,
  // six Running in all, followed by Absent on the seventh.
  SearchRun run(textPattern("y"), 100, 30, true, 20);
  EXPECT_EQ(run.percent(), 0u);
  const SearchStatus expected[] = {SearchStatus::Running, SearchStatus::Running,
                                   SearchStatus::Running, SearchStatus::Running,
                                   SearchStatus::Running, SearchStatus::Running};
  for (const SearchStatus status : expected) EXPECT_EQ(run.step(source), status);
  EXPECT_EQ(run.percent(), 100u);  // 70 after the origin, 30 before it
  EXPECT_EQ(run.step(source), SearchStatus::Absent);
  // From origin 0 the first span holds all 100 starts, which take ten steps of 10. The eleventh
  // step finds both spans spent and returns Absent.
  EXPECT_EQ(runToEnd(std::string(100, 'x'), textPattern("y"), 0, true, 10).steps, 11);
}

}  // namespace
}  // namespace lumo
