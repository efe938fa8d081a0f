#include "cli/error_report.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

// Names from outside reach the terminal with their controls (C0, DEL, C1),
// bidirectional controls and bytes outside valid UTF-8 written as \xNN;
// everything else, ordinary names included, stays byte for byte.
TEST(FormatMessage, PrintsNamesSafely) {
  struct Case {
    std::string name;
    std::string printed;
  };
  const Case cases[] = {
      {"plain.bin", "plain.bin"},
      {"", ""},
      // A line feed would forge a second report line.
      {"a\nerror: forged", "a\\x0aerror: forged"},
      {"line\r\n", "line\\x0d\\x0a"},
      // Escape sequences: colors, the window title, the clipboard.
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b]52;c;aGk=\x1b\\", "\\x1b]52;c;aGk=\\x1b\\"},
      {"tab\there", "tab\\x09here"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
      // UTF-8 stays as it is, no-break space and emoji included.
      {"gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac.bin",
       "gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac.bin"},
      {"\xc2\xa0\xf0\x9f\x98\x80", "\xc2\xa0\xf0\x9f\x98\x80"},
      // C1 controls: a raw CSI byte and U+009B (CSI) as UTF-8 both start an
      // escape sequence on some terminals.
      {"x\x9b"
       "7mINV",
       "x\\x9b"
       "7mINV"},
      {"x\xc2\x9b"
       "7mINV",
       "x\\xc2\\x9b"
       "7mINV"},
      {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      // Bidirectional embeddings, overrides and isolates reorder the text
      // after them; their neighbours stay.
      {"a\xe2\x80\xae"
       "b",
       "a\\xe2\\x80\\xaeb"},
      {"\xe2\x80\xaa\xe2\x80\xa9\xe2\x80\xaf", "\\xe2\\x80\\xaa\xe2\x80\xa9\xe2\x80\xaf"},
      {"\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xa5\xe2\x81\xaa",
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa9\xe2\x81\xa5\xe2\x81\xaa"},
      // Bytes that are no valid UTF-8: each is written as \xNN, and the
      // valid text around them stays.
      {"\x80\xff", "\\x80\\xff"},
      {"\xc3(\xc3\xa9", "\\xc3(\xc3\xa9"},
      {"\xe2\x80", "\\xe2\\x80"},
      {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // A Windows path keeps its backslashes, and a typed "\x1b" stays text.
      {"C:\\Users\\me\\file.bin", "C:\\Users\\me\\file.bin"},
      {"\\x1b", "\\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(formatMessage(ErrorMessage::NotFound, c.name), ": " + c.printed + " not found\n");
    EXPECT_EQ(formatMessage(ErrorMessage::InvalidFlag, c.name),
              ": invalid flag `" + c.printed + "`\n");
    EXPECT_EQ(formatMessage(ErrorMessage::NoParserNamed, c.name),
              ": no parser named " + c.printed + "\n");
    EXPECT_EQ(formatMessage(ErrorMessage::NonMatchingParser, c.name, "qoi"),
              ": " + c.printed + " does not match parser qoi\n");
  }
}

}  // namespace
}  // namespace lumo
