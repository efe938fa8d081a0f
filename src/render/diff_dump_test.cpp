/*
 * Tests writeDiffDump and diffSummaryText by running two in-memory byte sequences through one
 * shared colormap and comparing the whole text that reaches a string sink, along with the summary
 * sentence. The compare helper cuts each input at the window's start, runs the comparison without
 * tallies, and expects both the write status and a final flush to succeed. The cases cover
 * collapsed identical stretches, the marker line, the longer side's tail, reverse video in color,
 * windows that start inside a line at several chunk sizes, and the per-structure tally.
 */
#include "render/diff_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One style over the whole map, resolved before use; both sides share it, so colors never differ
// between them.
Colormap plainColormap() {
  Colormap colormap;
  colormap.fill(kNormalAlt);
  colormap.resolve();
  return colormap;
}

// Bytes cycle through 0x41 upward in steps of one, 26 values long, so every byte is printable:
// index 0x13 is 0x41 + 19 = 0x54, 'T'.
Bytes counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x41 + i % 26);
  return bytes;
}

struct Compared {
  std::string text;
  DiffResult result;
};

Compared compare(const Bytes& a, const Bytes& b, bool color = false, DumpWindow window = {},
                 std::size_t chunk = kDumpChunkBytes) {
  const Colormap colormap = plainColormap();
  // Each stream begins at the window's start, as the run hands it over.
  const auto from = [&](const Bytes& bytes) {
    // Clamped so that a window starting past an input's end gives an empty stream rather than an
    // out-of-range subspan.
    const std::size_t start = std::min<std::size_t>(window.start, bytes.size());
    return std::span<const std::uint8_t>(bytes).subspan(start);
  };
  MemoryStream first(from(a));
  MemoryStream second(from(b));
  Options options;
  options.color = color;
  StringSink sink;
  OutputBuffer out(sink, 4096);
  Compared compared;
  compared.result = writeDiffDump({first, colormap, window, "a"}, {second, colormap, window, "b"},
                                  options, out, false, chunk);
  EXPECT_TRUE(compared.result.written.ok());
  // Flushed once more so the sink holds every byte before its text is read.
  EXPECT_TRUE(out.flush().ok());
  compared.text = sink.text;
  return compared;
}

TEST(DiffDump, IdenticalInputsAreOneCollapsedStretch) {
  const Compared compared = compare(counting(100), counting(100));
  // 100 bytes make six full lines and a four-byte one, all equal, so the default options fold all
  // seven into one line.
  EXPECT_EQ(compared.text, "... 7 identical lines ...\n");
  EXPECT_EQ(diffSummaryText(compared.result.summary), "Files are identical: 100 bytes\n");
}

TEST(DiffDump, ADifferingByteShowsBothLinesAndAMarkerLine) {
  Bytes other = counting(48);
  other[0x13] = 0x00;
  const Compared compared = compare(counting(48), other);
  // Byte 0x13 is the fourth of the line at 0x10: the carets sit under its two hex digits and under
  // its text column, and the equal lines on each side fold separately.
  EXPECT_EQ(compared.text,
            "... 1 identical line ...\n"
            "- 00000010 | 5152 5354 5556 5758 595a 4142 4344 4546 | QRSTUVWXYZABCDEF |\n"
            "+ 00000010 | 5152 5300 5556 5758 595a 4142 4344 4546 | QRS.UVWXYZABCDEF |\n"
            "                    ^^                                    ^\n"
            "... 1 identical line ...\n");
  EXPECT_EQ(diffSummaryText(compared.result.summary),
            "Files differ: 1 byte in 1 line, first at 0x13; sizes 48 and 48 bytes\n");
}

// Past the shorter side's end, the longer side's bytes are counted in one
// line and their first four lines shown; they all count as differing.
TEST(DiffDump, TheLongerSidesExtraBytesAreCountedAndTheirFirstLinesShown) {
  Bytes changed = counting(20);
  changed[0x11] = 0;
  struct Case {
    const char* name;
    Bytes a;
    Bytes b;
    std::string text;
    std::string summary;
  };
  // With 18 and 20 bytes, the line at 0x10 has 2 and 4 bytes: its two common bytes match and count
  // as identical, and bytes 0x12 and 0x13 form the tail, shown after a two-byte lead.
  const Case cases[] = {
      {"the second is longer", counting(18), counting(20),
       "... 2 identical lines ...\n"
       "b has 2 more bytes from 0x12\n"
       "+ 00000010 |      5354                               |   ST             |\n",
       "Files differ: 2 bytes in 1 line, first at 0x12; sizes 18 and 20 bytes\n"},
      {"the first is longer by a byte, from a line's start", counting(33), counting(32),
       "... 2 identical lines ...\n"
       "a has 1 more byte from 0x20\n"
       "- 00000020 | 47                                      | G                |\n",
       "Files differ: 1 byte in 1 line, first at 0x20; sizes 33 and 32 bytes\n"},
      {"the bytes both have differ", counting(18), changed,
       "... 1 identical line ...\n"
       "- 00000010 | 5152                                    | QR               |\n"
       "+ 00000010 | 5100                                    | Q.               |\n"
       "               ^^                                       ^\n"
       "b has 2 more bytes from 0x12\n"
       "+ 00000010 |      5354                               |   ST             |\n",
       "Files differ: 3 bytes in 1 line, first at 0x11; sizes 18 and 20 bytes\n"},
      {"an empty side",
       {},
       {0x41},
       "b has 1 more byte from 0x0\n"
       "+ 00000000 | 41                                      | A                |\n",
       "Files differ: 1 byte in 1 line, first at 0x0; sizes 0 and 1 bytes\n"},
      {"only the first four lines are shown", counting(4), counting(100),
       "... 1 identical line ...\n"
       "b has 96 more bytes from 0x4\n"
       "+ 00000000 |           4546 4748 494a 4b4c 4d4e 4f50 |     EFGHIJKLMNOP |\n"
       "+ 00000010 | 5152 5354 5556 5758 595a 4142 4344 4546 | QRSTUVWXYZABCDEF |\n"
       "+ 00000020 | 4748 494a 4b4c 4d4e 4f50 5152 5354 5556 | GHIJKLMNOPQRSTUV |\n"
       "+ 00000030 | 5758 595a 4142 4344 4546 4748 494a 4b4c | WXYZABCDEFGHIJKL |\n",
       "Files differ: 96 bytes in 7 lines, first at 0x4; sizes 4 and 100 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Compared compared = compare(c.a, c.b);
    EXPECT_EQ(compared.text, c.text);
    EXPECT_EQ(diffSummaryText(compared.result.summary), c.summary);
  }
}

TEST(DiffDump, DifferingBytesAreReversedOnTopOfTheirStyle) {
  Bytes other = counting(2);
  other[1] = 0x01;
  const std::string text = compare(counting(2), other, true).text;
  // The second byte of each line: its style, then reverse video.
  EXPECT_NE(text.find("\x1b[7m42\x1b[0m"), std::string::npos) << text;
  EXPECT_NE(text.find("\x1b[7m01\x1b[0m"), std::string::npos) << text;
  // The replaced byte shows as '.' in the text column, still dim before the reversal.
  EXPECT_NE(text.find("\x1b[2m\x1b[7m.\x1b[0m"), std::string::npos) << text;
  EXPECT_EQ(text.find('^'), std::string::npos) << "no marker line in color";
}

TEST(DiffDump, WindowsKeepTheFilesLineBoundariesAndChunksDoNotMatter) {
  Bytes other = counting(64);
  other[0x25] = 0;
  // Both windows start 3 bytes into a line, so the first line holds 13 bytes (0x23 to 0x2f)
  // labeled 0x20, and the last 3 bytes (0x30 to 0x32) make an identical second line.
  const DumpWindow window{.start = 0x23, .length = 0x10};
  // A 16-byte chunk holds only one line, so the reads split the window in other places than with
  // larger chunks, yet the text must not change.
  for (std::size_t chunk : {std::size_t{16}, std::size_t{64}, kDumpChunkBytes}) {
    const Compared compared = compare(counting(64), other, false, window, chunk);
    EXPECT_EQ(compared.text,
              "- 00000020 |        4a 4b4c 4d4e 4f50 5152 5354 5556 |    JKLMNOPQRSTUV |\n"
              "+ 00000020 |        4a 4b00 4d4e 4f50 5152 5354 5556 |    JK.MNOPQRSTUV |\n"
              "                         ^^                                 ^\n"
              "... 1 identical line ...\n")
        << "chunk " << chunk;
    EXPECT_EQ(compared.result.summary.sizes[0], 16u);
    EXPECT_EQ(compared.result.summary.first, 0x25u);
  }
}

// A structure painted over by another is met again after it: its bytes
// still count in its first entry, in the order the differences came.
TEST(DiffDump, TheTallyCountsEachStructureOnceInTheOrderItsDifferencesCame) {
  Colormap colormap(true);
  colormap.paint(0, 16, kC1, "outer");
  colormap.paint(4, 4, kC2, "inner");
  colormap.resolve();
  // All 20 bytes differ, so every position reaches the tally.
  const Bytes zeros(20);
  const Bytes ones(20, 1);
  MemoryStream first(zeros);
  MemoryStream second(ones);
  StringSink sink;
  OutputBuffer out(sink, 4096);
  const DiffResult result =
      writeDiffDump({first, colormap, {}, "a"}, {second, colormap, {}, "b"}, Options{}, out, true);
  ASSERT_TRUE(result.written.ok());
  for (const DiffTally& tally : result.tallies) {
    std::vector<std::pair<std::string, std::uint64_t>> counted;
    for (const DiffTally::Entry& entry : tally.entries) {
      counted.emplace_back(std::string(colormap.label(entry.label)), entry.bytes);
    }
    // Differences come as outer 0–3, inner 4–7, outer 8–15, then unowned 16–19: outer keeps its
    // first entry with 4 + 8 = 12, and the unowned four count under the empty label.
    EXPECT_EQ(counted, (std::vector<std::pair<std::string, std::uint64_t>>{
                           {"outer", 12}, {"inner", 4}, {"", 4}}));
  }
}

}  // namespace
}  // namespace lumo
