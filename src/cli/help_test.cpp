/*
 * Pins down the help and version texts: the exact usage block, its size and line count, the column
 * where flag descriptions start, the layout of the parser lines against the registry, and the
 * version string. kUsageSize is where the tests split the fixed usage block from the generated
 * parser list. Adding or changing a flag line therefore means updating the expected text, that
 * size and the count of 26 lines together.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "parsers/registry.h"

namespace lumo {
namespace {

// The usage text, with one line for each of --skip, --length, --section,
// --legend, --annotate, --diff, --list, --json and --browse before the
// --parser line.
constexpr std::size_t kUsageSize = 1518;
// A zero-based index, so the character before it, line[33], must be the last space of the gap.
constexpr std::size_t kDescriptionColumn = 34;

// Splits on line feeds without keeping them. A final line feed adds no empty last line, while an
// empty line between two others is kept: "a\nb\n" gives {"a", "b"}, and "a\n\nb" gives {"a", "",
// "b"}.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

TEST(HelpText, StartsWithTheUsage) {
  const std::string expected =
      "lumo - hex viewer\n"
      "\n"
      "Usage:\n"
      "  lumo <file> [flags]\n"
      "\n"
      "Flags:\n"
      "  -h, --help                      Print this help message\n"
      "  -v, --version                   Print version information\n"
      "  --color, --no-color             Enable or disable output coloring\n"
      "  --lowercase, --uppercase        Switch between lowercase and uppercase hex\n"
      "  --size, --no-size               Enable or disable showing the size at the end\n"
      "  --offset, --no-offset           Enable or disable the offset at the left\n"
      "  --ascii, --no-ascii             Enable or disable the ASCII output\n"
      "  --skip-lines, --no-skip-lines   Enable or disable skipping of identical lines\n"
      "  --raw                           Output in raw format (disables most features)\n"
      "  --show-palette                  Print the color palette being used\n"
      "  --skip OFFSET                   Start at this byte offset (negative: from the end)\n"
      "  --length BYTES                  Show at most this many bytes\n"
      "  --section NAME|NUMBER           Show only the named or numbered section\n"
      "  --legend                        Explain the colors after the dump\n"
      "  --annotate                      Name each structure at its start in the dump\n"
      "  --diff FILE                     Compare with another file, byte by byte\n"
      "  --list                          Map the file's structures instead of a dump\n"
      "  --json                          With --list, print the list as JSON\n"
      "  --browse                        Explore the file in a full-screen viewer\n"
      "  --parser                        Specify the parser to use. Available parsers:\n";
  // The parser list and the author line follow; the test below holds them
  // to the registry.
  EXPECT_EQ(helpText().substr(0, expected.size()), expected);
}

TEST(HelpText, UsagePartHasTwentySixLines) {
  std::string help = helpText();
  // Checking the size first keeps substr from quietly returning a shorter usage part when the
  // parser list is missing.
  ASSERT_GT(help.size(), kUsageSize);
  std::string usage = help.substr(0, kUsageSize);
  EXPECT_TRUE(usage.ends_with("Available parsers:\n"));
  EXPECT_EQ(linesOf(usage).size(), 26u);
}

TEST(HelpText, FlagDescriptionsStartAtColumn34) {
  std::vector<std::string> lines = linesOf(helpText().substr(0, kUsageSize));
  ASSERT_EQ(lines.size(), 26u);
  // Starts at 6 to skip the header lines: title, blank, "Usage:", the command line, blank and
  // "Flags:".
  for (std::size_t i = 6; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    ASSERT_GT(line.size(), kDescriptionColumn);
    EXPECT_TRUE(line.starts_with("  -"));
    EXPECT_EQ(line[kDescriptionColumn - 1], ' ');
    EXPECT_NE(line[kDescriptionColumn], ' ');
    // The flag names and the description are separated by one gap only.
    std::size_t gap = line.find("  ", 2);
    // Single spaces inside the flag part, as in "-h, --help", are not a match for the double-space
    // search, so the first match is the gap.
    EXPECT_EQ(line.find_first_not_of(' ', gap), kDescriptionColumn);
  }
}

TEST(HelpText, ParserLinesHangUnderTheDescriptionColumn) {
  std::vector<std::string> lines = linesOf(helpText().substr(kUsageSize));
  const std::size_t count = formats().size();
  // Two more lines than parsers: the blank line and the credit line. linesOf adds nothing for the
  // final line feed.
  ASSERT_EQ(lines.size(), count + 2);
  for (std::size_t i = 0; i < count; ++i) {
    const Format& format = *formats()[i];
    std::string name(format.name);
    std::string expected = std::string(36, ' ') + "- " + name + std::string(6 - name.size(), ' ') +
                           " " + std::string(format.description);
    EXPECT_EQ(lines[i], expected);
    // The 45 is 36 spaces of indent, 2 for "- ", 6 for the padded name and 1 separating space.
    EXPECT_EQ(lines[i].find(format.description), 45u);
  }
  EXPECT_EQ(lines[count], "");
  EXPECT_EQ(lines[count + 1], "Made by Tovrel");
  EXPECT_TRUE(helpText().ends_with("\n\nMade by Tovrel\n"));
}

// Must change together with the project version that the build passes in as LUMO_VERSION.
TEST(VersionLine, IsTheProjectVersion) { EXPECT_EQ(versionLine(), "lumo 1.1.0\n"); }

}  // namespace
}  // namespace lumo
