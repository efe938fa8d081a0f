/*
 * Tests the format registry: the list that formats() returns, exact lookup through formatByName,
 * magic matching through matchesMagic and detectFormat, and buildColormap, which either picks a
 * parser or refuses a forced one whose magic does not match. The helper named() turns a name into
 * a format for the table-driven cases. Each case runs under SCOPED_TRACE, so a failure reports
 * which case it came from. Inputs are small byte strings built in place, most of them only a magic
 * number or part of one.
 */
#include "parsers/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "parsers/parser_test_support.h"

namespace lumo {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::maskOf;

// The format of that name, which must exist.
const Format& named(std::string_view name) {
  // A missing name records a failure but returns the last format, data, so that the caller never
  // dereferences null and the remaining cases still run.
  const Format* format = formatByName(name);
  EXPECT_NE(format, nullptr) << name;
  return format != nullptr ? *format : *formats().back();
}

// The formats the help text has always listed, with their descriptions, in
// their order of detection. A new format may stand anywhere among them.
TEST(RegistryTest, KnownFormatsKeepTheirDescriptionsAndOrder) {
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"elf", "32-bit and 64-bit ELF files"},
      {"pe", "PE (portable executable) files"},
      {"qoi", "QOI (Quite OK Image)"},
      {"macho", "Mach-O files, thin and universal"},
      {"wasm", "WebAssembly modules"},
      {"zip", "ZIP archives (JAR, APK, DOCX, XLSX, EPUB)"},
      {"png", "PNG images"},
      {"jpeg", "JPEG images"},
      {"gzip", "gzip files, BGZF member by member"},
      {"gif", "GIF images"},
      {"data", "Binary or ASCII data"},
  };
  // Positions must strictly increase from one known format to the next. A new format may therefore
  // sit between two known ones, but no two known ones may swap places.
  std::size_t at = 0;  // where the previous known format stands
  for (const auto& [name, description] : expected) {
    SCOPED_TRACE(name);
    // An unknown name gives nullptr, which no entry of the list equals, so find returns end and
    // the ASSERT ends this test.
    const auto found = std::find(formats().begin(), formats().end(), formatByName(name));
    ASSERT_NE(found, formats().end());
    EXPECT_EQ((*found)->description, description);
    const auto position = static_cast<std::size_t>(found - formats().begin());
    // The first format has no predecessor; elf stands at 0, and EXPECT_GT(0, 0) would fail.
    if (name != expected[0].first) {
      EXPECT_GT(position, at);
    }
    at = position;
  }
  // Detection tries formats in list order, and data matches everything, so any format placed after
  // it could never be detected.
  EXPECT_EQ(formats().back()->name, "data");
}

// Compares against 'a'..'z' directly, so digits, hyphens and upper-case letters all fail.
bool isLowerCaseName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// ' '..'~' is the printable ASCII range; tab, newline and bytes at 0x80 or above fail.
bool isPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// What the help's parser list, the completions and the man page rely on of
// every format, and what the program needs to run it.
TEST(RegistryTest, EveryFormatIsComplete) {
  std::set<std::string_view> names;
  for (const Format* format : formats()) {
    SCOPED_TRACE(format->name);
    // The help pads names to six columns; the docs checks read them as
    // lower-case words.
    EXPECT_TRUE(!format->name.empty() && format->name.size() <= 6 && isLowerCaseName(format->name));
    // insert reports false in .second when the name is already in the set.
    EXPECT_TRUE(names.insert(format->name).second) << "named twice";
    EXPECT_EQ(formatByName(format->name), format);
    // One line of the help and of each completion's list.
    EXPECT_TRUE(!format->description.empty() && isPrintableAscii(format->description));
    EXPECT_NE(format->matches, nullptr);
    EXPECT_NE(format->colorize, nullptr);
    // A forward-walk factory must be present exactly when the format asks for forward input; wasm,
    // for example, sets both.
    EXPECT_EQ(format->forward != nullptr, format->need == InputNeed::Forward);
    // buildColormap reads only magicPrefix() bytes, the longest of all prefixes, before it
    // matches, so a format's own prefix must fit within it.
    EXPECT_LE(format->prefix, magicPrefix());
  }
}

TEST(RegistryTest, ParserByNameIsExact) {
  for (std::string_view miss :
       {"ELF", "Elf", "el", "elf ", " elf", "elfx", "", "dat", "d", "mach-o", "macho64", "WASM"}) {
    EXPECT_EQ(formatByName(miss), nullptr) << "'" << miss << "'";
  }
  // string_view comparison includes the length, so "elf" followed by a NUL (four bytes) differs
  // from "elf".
  EXPECT_EQ(formatByName(std::string_view("elf\0", 4)), nullptr);
}

TEST(RegistryTest, MagicAndDetection) {
  struct Case {
    const char* name;
    Bytes input;
    bool elf, pe, qoi;
    std::string_view detected;
  };
  // "\x7f" and "ELF" are split into two literals because a hex escape swallows every hex digit
  // after it, and E and F are hex digits.
  const Case cases[] = {
      {"empty", {}, false, false, false, "data"},
      {"elf magic alone",
       bytesOf("\x7f"
               "ELF"),
       true, false, false, "elf"},
      {"elf magic cut short",
       bytesOf("\x7f"
               "EL"),
       false, false, false, "data"},
      {"mz alone", bytesOf("MZ"), false, true, false, "pe"},
      {"m alone", bytesOf("M"), false, false, false, "data"},
      {"qoif", bytesOf("qoif...."), false, false, true, "qoi"},
      {"QOIF upper case", bytesOf("QOIF"), false, false, false, "data"},
      {"mz lower case", bytesOf("mz"), false, false, false, "data"},
      {"magic at offset 1",
       bytesOf(" \x7f"
               "ELF"),
       false, false, false, "data"},
      {"elf with high bit lost",
       bytesOf("\xff"
               "ELF"),
       false, false, false, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matchesMagic(named("elf"), c.input), c.elf);
    EXPECT_EQ(matchesMagic(named("pe"), c.input), c.pe);
    EXPECT_EQ(matchesMagic(named("qoi"), c.input), c.qoi);
    // Data accepts every case, including the empty one; that is why detection falls back to it.
    EXPECT_TRUE(matchesMagic(named("data"), c.input));
    EXPECT_EQ(detectFormat(c.input).name, c.detected);
  }
}

Bytes bigEndianWords(std::initializer_list<std::uint32_t> words) {
  Bytes bytes;
  // Each word is appended as four bytes after the previous ones; the flag asks for big-endian
  // order, so {0xcafebabe, 1} gives ca fe ba be 00 00 00 01.
  for (std::uint32_t word : words) testing::put(bytes, bytes.size(), word, 4, true);
  return bytes;
}

TEST(RegistryTest, MachOAndWasmMagic) {
  struct Case {
    const char* name;
    Bytes input;
    std::string_view detected;
  };
  // 0xcafebabe opens both a universal Mach-O file and a Java class file. The second word separates
  // them: only slice counts from 1 to 30 count as Mach-O, so a class file's 52 and the counts 0
  // and 31 fall to data.
  const Case cases[] = {
      {"mach-o 32-bit big-endian", bigEndianWords({0xfeedface}), "macho"},
      {"mach-o 64-bit big-endian", bigEndianWords({0xfeedfacf}), "macho"},
      {"mach-o 32-bit little-endian", bigEndianWords({0xcefaedfe}), "macho"},
      {"mach-o 64-bit little-endian", bigEndianWords({0xcffaedfe}), "macho"},
      {"mach-o magic cut short", Bytes{0xcf, 0xfa, 0xed}, "data"},
      {"neither magic", bigEndianWords({0xfeedfacd}), "data"},
      {"universal, one slice", bigEndianWords({0xcafebabe, 1}), "macho"},
      {"universal, thirty slices", bigEndianWords({0xcafebabe, 30}), "macho"},
      {"universal 64-bit layout", bigEndianWords({0xcafebabf, 2}), "macho"},
      {"no slices", bigEndianWords({0xcafebabe, 0}), "data"},
      {"31 slices", bigEndianWords({0xcafebabe, 31}), "data"},
      // A class file: minor version 0, major version 52 (Java 8).
      {"java class file", bigEndianWords({0xcafebabe, 52}), "data"},
      {"universal magic little-endian", bigEndianWords({0xbebafeca, 0x01000000}), "data"},
      {"universal header cut short", Bytes{0xca, 0xfe, 0xba, 0xbe, 0, 0, 0}, "data"},
      {"wasm version 1", Bytes{0, 'a', 's', 'm', 1, 0, 0, 0}, "wasm"},
      {"wasm version 2", Bytes{0, 'a', 's', 'm', 2, 0, 0, 0}, "data"},
      {"wasm without version", Bytes{0, 'a', 's', 'm'}, "data"},
      {"wasm upper case", Bytes{0, 'A', 'S', 'M', 1, 0, 0, 0}, "data"},
      {"gif 87a", bytesOf("GIF87a"), "gif"},
      {"gif 89a", bytesOf("GIF89a\x01"), "gif"},
      {"gif other version", bytesOf("GIF88a"), "data"},
      {"gif cut short", bytesOf("GIF89"), "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detectFormat(c.input).name, c.detected);
    EXPECT_EQ(matchesMagic(named("macho"), c.input), c.detected == "macho");
    EXPECT_EQ(matchesMagic(named("wasm"), c.input), c.detected == "wasm");
    // Forcing the detected format must succeed, because a forced parser has to match its magic.
    // This confirms that detection and matchesMagic agree for each case, data included.
    const Result<Colormap> forced = buildColormap(c.input, &named(c.detected));
    EXPECT_TRUE(forced.ok());
  }
}

TEST(RegistryTest, ZipMagic) {
  struct Case {
    const char* name;
    Bytes input;
    std::string_view detected;
  };
  // Only a local header (PK 3 4) or an end record (PK 5 6) starts a zip; PK 7 8 and PK 1 2 do not,
  // even when a local header follows.
  const Case cases[] = {
      {"local header", Bytes{'P', 'K', 3, 4, 20, 0}, "zip"},
      {"empty archive's end record", Bytes{'P', 'K', 5, 6, 0, 0}, "zip"},
      {"spanned archive marker", Bytes{'P', 'K', 7, 8, 'P', 'K', 3, 4}, "data"},
      {"central entry first", Bytes{'P', 'K', 1, 2}, "data"},
      {"cut short", Bytes{'P', 'K', 3}, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detectFormat(c.input).name, c.detected);
    EXPECT_EQ(matchesMagic(named("zip"), c.input), c.detected == "zip");
  }
}

TEST(RegistryTest, BuildColormapChoosesAndRunsTheParser) {
  struct Case {
    const char* name;
    Bytes input;
    std::string_view forced;  // empty: none
    std::string mask;
  };
  // Elf and pe on inputs shorter than their headers leave every byte '_'. Forced data marks the
  // printable E, L and F differently from 0x7f and 0x02.
  const Case cases[] = {
      {"empty is data", {}, "", ""},
      {"empty forced data", {}, "data", ""},
      {"mz alone is pe", bytesOf("MZ"), "", "__"},
      {"elf magic alone is elf",
       bytesOf("\x7f"
               "ELF"),
       "", "____"},
      {"qoi", bytesOf("qoif"), "", "AAAA"},
      {"upper-case QOIF is data", bytesOf("QOIF"), "", "...."},
      {"elf forced as data",
       bytesOf("\x7f"
               "ELF\x02"),
       "data", "_..._"},
      {"pe forced as pe", bytesOf("MZ!"), "pe", "___"},
      {"qoi forced as data", bytesOf("qoif"), "data", "...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Colormap> colormap =
        buildColormap(c.input, c.forced.empty() ? nullptr : &named(c.forced));
    ASSERT_TRUE(colormap.ok());
    EXPECT_EQ(maskOf(*colormap, c.input), c.mask);
  }
}

TEST(RegistryTest, ForcedParserMustMatchItsMagic) {
  struct Case {
    const char* name;
    Bytes input;
    std::string_view forced;
  };
  // Each case fails before any parsing starts. An empty input matches no format that has a magic,
  // and the class file's count of 52 fails the Mach-O check even when the format is forced.
  const Case cases[] = {
      {"empty as elf", {}, "elf"},
      {"empty as pe", {}, "pe"},
      {"empty as qoi", {}, "qoi"},
      {"mz as elf", bytesOf("MZ\x90\x00"), "elf"},
      {"elf as pe",
       bytesOf("\x7f"
               "ELF"),
       "pe"},
      {"QOIF as qoi", bytesOf("QOIF"), "qoi"},
      {"empty as macho", {}, "macho"},
      {"empty as wasm", {}, "wasm"},
      {"class file as macho", Bytes{0xca, 0xfe, 0xba, 0xbe, 0, 0, 0, 52}, "macho"},
      {"elf as wasm",
       bytesOf("\x7f"
               "ELF\x02\x01\x01\x00"),
       "wasm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Colormap> colormap =
        buildColormap(c.input, c.forced.empty() ? nullptr : &named(c.forced));
    ASSERT_FALSE(colormap.ok());
    EXPECT_EQ(colormap.failure(), Failure::NonMatchingParser);
  }
}

}  // namespace
}  // namespace lumo
