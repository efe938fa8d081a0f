// --list, --list --json and --section by number, end to end; the truth for
// ranges is readelf's.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

struct ElfSection {
  std::string name;
  std::string type;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// readelf -S -W: "[Nr] Name Type Address Off Size ...", without section 0.
std::vector<ElfSection> readelfSections(const std::string& file) {
  // Runs `readelf -S -W` so that each section sits on one row. Any failure, including a missing
  // readelf, returns an empty list, and every caller treats that as a reason to skip.
  const ChildResult r = runChild("/usr/bin/readelf", {.args = {"-S", "-W", file}});
  std::vector<ElfSection> sections;
  if (r.status != 0) return sections;
  // After the "]" that closes the index, this captures the name and type as single tokens, skips
  // the address, and captures the offset and size, which readelf prints as bare hex digits.
  const std::regex row(R"(\]\s+(\S+)\s+(\S+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+))");
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Row 0 has an empty name, so matching it would read its columns one place off. Header and
    // legend lines fail the regex and are dropped.
    if (line.find("[ 0]") != std::string::npos || !std::regex_search(line, m, row)) continue;
    // Base 16 because readelf prints offsets and sizes without "0x". For example, "000318" becomes
    // 792.
    sections.push_back(
        {m[1], m[2], std::stoull(m[3], nullptr, 16), std::stoull(m[4], nullptr, 16)});
  }
  return sections;
}

// The members of one line of --list --json that the checks read.
struct JsonEntry {
  std::uint64_t index = 0;
  std::string name;  // empty for null
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  // Only selectable entries are compared with readelf's sections and used for `--section` by
  // number.
  bool selectable = false;
};

std::vector<JsonEntry> jsonEntries(const std::string& json) {
  std::vector<JsonEntry> entries;
  // Relies on each object being on its own line, indented two spaces, with keys in this order:
  // index, kind, name, then offset, size and selectable further on.
  const std::regex object(
      R"re(^  \{"index": (\d+), "kind": "[^"]*", "name": (null|"([^"]*)"), .*"offset": (\d+), "size": (\d+), .*"selectable": (true|false))re");
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, object)) continue;
    // When the name is null, group 3 does not take part in the match, so `m[3]` gives an empty
    // string.
    entries.push_back(
        {std::stoull(m[1]), m[3], std::stoull(m[4]), std::stoull(m[5]), m[6] == "true"});
  }
  return entries;
}

// True only when python's json.tool exits with status 0 on the whole output.
bool parsesAsJson(const std::string& json) {
  return runChild("/usr/bin/python3", {.args = {"-m", "json.tool"}, .stdinData = json}).status == 0;
}

// Lower-case hex with "0x" and no padding, the form lumo's footers and errors are compared
// against. For example, 4095 gives "0xfff".
std::string hex(std::uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// Counts bytes, not display columns, and leaves out the line feed that getline drops.
std::size_t widestLine(const std::string& text) {
  std::size_t widest = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  return widest;
}

// An object file with two COMDAT groups, both named .group; empty when g++
// is missing.
std::string objectWithTwoGroups(const TempDir& dir) {
  // `f` and `g` are inline and used by `h`, so g++ at -O0 emits each in its own COMDAT group,
  // giving two sections named .group.
  const std::string source = dir.write("two.cpp",
                                       "inline int f(int x) { return x + 1; }\n"
                                       "inline int g(int x) { return x * 2; }\n"
                                       "int h(int x) { return f(x) + g(x); }\n");
  const std::string object = dir.path() + "/two.o";
  const ChildResult r = runChild(
      "/usr/bin/g++", {.args = {"-c", "-O0", "-o", object, source}, .env = {"PATH=/usr/bin:/bin"}});
  // An empty path tells the callers to skip.
  return r.status == 0 ? object : std::string();
}

// Real files: the JSON parses, names every section readelf lists with its
// offset and size, and no line of the list is wider than a terminal of 80
// columns.
TEST(List, RealFilesAgreeWithReadelf) {
  // Counts only the files that are readable and that readelf could parse, so the test skips rather
  // than passing vacuously.
  std::size_t tried = 0;
  for (const std::string file :
       {"/bin/ls", "/bin/true", "/lib/x86_64-linux-gnu/libc.so.6",
        "/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "/usr/lib32/libc.so.6"}) {
    if (::access(file.c_str(), R_OK) != 0) continue;
    const std::vector<ElfSection> sections = readelfSections(file);
    if (sections.empty()) continue;
    ++tried;
    SCOPED_TRACE(file);
    const ChildResult json = runLumo({.args = {file, "--list", "--json"}});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(parsesAsJson(json.out));
    const std::vector<JsonEntry> entries = jsonEntries(json.out);
    // Maps each selectable entry by name. A later entry with the same name replaces an earlier
    // one.
    std::map<std::string, const JsonEntry*> named;
    for (const JsonEntry& entry : entries) {
      if (entry.selectable) named[entry.name] = &entry;
    }
    for (const ElfSection& section : sections) {
      SCOPED_TRACE(section.name);
      // ASSERT rather than EXPECT, because the next two lines dereference the map entry.
      ASSERT_EQ(named.count(section.name), 1U);
      EXPECT_EQ(named[section.name]->offset, section.offset);
      EXPECT_EQ(named[section.name]->size, section.size);
    }
    // A terminal sink with 80 columns makes lumo fit its lines to that width.
    const ChildResult list = runLumo(
        {.args = {file, "--list", "--no-color"}, .out = Sink::Terminal, .terminalColumns = 80});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_LE(widestLine(list.out), 80U);
  }
  if (tried == 0) GTEST_SKIP() << "readelf or the ELF files are missing";
}

// Every section of libc can be selected, by name and by number: the last
// byte of the window is the last byte readelf gives it.
TEST(List, EverySectionOfLibcIsSelectable) {
  const std::string file = "/lib/x86_64-linux-gnu/libc.so.6";
  const std::vector<ElfSection> sections = readelfSections(file);
  if (sections.empty()) GTEST_SKIP() << "readelf or " << file << " is missing";
  const std::vector<JsonEntry> entries =
      jsonEntries(runLumo({.args = {file, "--list", "--json"}}).out);
  for (const ElfSection& section : sections) {
    SCOPED_TRACE(section.name);
    std::string number;
    for (const JsonEntry& entry : entries) {
      // The index of the last selectable entry with this name is taken.
      if (entry.selectable && entry.name == section.name) number = std::to_string(entry.index);
    }
    ASSERT_FALSE(number.empty());
    for (const std::string& value : {section.name, number}) {
      // `--skip -1` inside a section selects its last byte. For example, offset 0x200 and size
      // 0x10 give the footer "Bytes 0x20f-0x20f (1 bytes)".
      const ChildResult r = runLumo({.args = {file, "--section", value, "--skip", "-1"}});
      EXPECT_EQ(r.status, 0) << r.err;
      // NOBITS sections, and sections of size 0, have no bytes in the file. The status is still
      // expected to be 0, with the message on stderr.
      if (section.type == "NOBITS" || section.size == 0) {
        EXPECT_EQ(r.err, "error: section " + value + " has no bytes in the file\n");
        continue;
      }
      const std::string last = hex(section.offset + section.size - 1);
      std::string footer = "\nBytes ";
      footer += last;
      footer += '-';
      footer += last;
      footer += " (1 bytes)";
      EXPECT_NE(r.out.find(footer), std::string::npos) << r.out;
    }
  }
}

// Two sections of one name: the name fails and lists both with readelf's
// ranges; each number selects its own.
TEST(List, AmbiguousNameListsEachCandidate) {
  TempDir dir;
  const std::string object = objectWithTwoGroups(dir);
  if (object.empty()) GTEST_SKIP() << "g++ cannot build the object file";
  std::vector<ElfSection> groups;
  // Pairing `groups[k]` with `numbers[k]` relies on readelf's order and the JSON order of the two
  // groups being the same.
  for (const ElfSection& section : readelfSections(object)) {
    if (section.name == ".group") groups.push_back(section);
  }
  ASSERT_EQ(groups.size(), 2U);
  std::vector<std::string> numbers;
  for (const JsonEntry& entry : jsonEntries(runLumo({.args = {object, "--list", "--json"}}).out)) {
    if (entry.name == ".group") numbers.push_back(std::to_string(entry.index));
  }
  ASSERT_EQ(numbers.size(), 2U);

  // The expected message lists each number with its inclusive range, joined by ", ". An example is
  // "… .group: 3 (0x40-0x47), 4 (0x48-0x4f)".
  const ChildResult ambiguous = runLumo({.args = {object, "--section", ".group"}});
  std::string expected = "error: more than one section named .group: ";
  for (std::size_t k = 0; k < 2; ++k) {
    if (k > 0) expected += ", ";
    expected += numbers[k] + " (" + hex(groups[k].offset) + "-" +
                hex(groups[k].offset + groups[k].size - 1) + ")";
  }
  EXPECT_EQ(ambiguous.err, expected + "\n");
  EXPECT_EQ(ambiguous.out, "");
  EXPECT_EQ(ambiguous.status, 1);
  // Each number on its own must select just its group, so the footer shows that group's range and
  // byte count.
  for (std::size_t k = 0; k < 2; ++k) {
    const ChildResult r = runLumo({.args = {object, "--section", numbers[k], "--no-color"}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string range = hex(groups[k].offset) + "-" +
                              hex(groups[k].offset + groups[k].size - 1) + " (" +
                              std::to_string(groups[k].size) + " bytes)";
    EXPECT_NE(r.out.find("\nBytes " + range), std::string::npos) << r.out;
  }
}

// With a window, only the structures that meet it are listed, numbered as
// in the whole map.
TEST(List, WindowKeepsTheStructuresThatMeetIt) {
  TempDir dir;
  const std::string object = objectWithTwoGroups(dir);
  if (object.empty()) GTEST_SKIP() << "g++ cannot build the object file";
  const std::vector<JsonEntry> all =
      jsonEntries(runLumo({.args = {object, "--list", "--json"}}).out);
  std::uint64_t text_offset = 0;
  std::uint64_t text_size = 0;
  for (const ElfSection& section : readelfSections(object)) {
    // The comma operator sets both values from the same matching row.
    if (section.name == ".text") text_offset = section.offset, text_size = section.size;
  }
  ASSERT_GT(text_size, 0U);
  // The same window given two ways: by section name, and by explicit skip and length taken from
  // readelf.
  for (const std::vector<std::string>& window :
       {std::vector<std::string>{"--section", ".text"},
        {"--skip", std::to_string(text_offset), "--length", std::to_string(text_size)}}) {
    std::vector<std::string> args = {object, "--list", "--json"};
    args.insert(args.end(), window.begin(), window.end());
    const ChildResult r = runLumo({.args = args});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::uint64_t> expected;
    for (const JsonEntry& entry : all) {
      // A half-open overlap test. With .text at 0x40 and size 0x20, an entry at 0x50 of size 0 is
      // kept because 0x50 > 0x40, while one that ends exactly at 0x40 is dropped.
      if (entry.offset < text_offset + text_size && entry.offset + entry.size > text_offset) {
        expected.push_back(entry.index);
      }
    }
    std::vector<std::uint64_t> listed;
    for (const JsonEntry& entry : jsonEntries(r.out)) listed.push_back(entry.index);
    EXPECT_EQ(listed, expected) << r.out;
    // The lambda finds .text's index in the whole map. If .text is missing, UINT64_MAX makes the
    // find fail.
    EXPECT_NE(std::find(listed.begin(), listed.end(),
                        [&] {
                          for (const JsonEntry& entry : all) {
                            if (entry.name == ".text") return entry.index;
                          }
                          return UINT64_MAX;
                        }()),
              listed.end());
  }
}

// A section name of control bytes, bytes that are not UTF-8 and UTF-8, and
// one far too long for a line: escaped in the text and in JSON as
// documented, and cut in the middle on a terminal.
TEST(List, HostileNamesAreEscapedAndCut) {
  TempDir dir;
  const std::string object = objectWithTwoGroups(dir);
  if (object.empty()) GTEST_SKIP() << "g++ cannot build the object file";
  // The name holds a control byte, a byte that is not UTF-8, a valid two-byte UTF-8 character and
  // a double quote.
  const std::string odd = "\x01\xff\xc3\xa9\"";
  // The name is 201 bytes long, far wider than an 80-column line.
  const std::string longName = "." + std::string(100, 'a') + std::string(100, 'z');
  const std::string renamed = dir.path() + "/renamed.o";
  const ChildResult copied = runChild(
      "/usr/bin/objcopy", {.args = {"--rename-section", ".comment=" + odd, "--rename-section",
                                    ".eh_frame=" + longName, object, renamed}});
  if (copied.status != 0) GTEST_SKIP() << "objcopy cannot rename the sections: " << copied.err;

  const ChildResult json = runLumo({.args = {renamed, "--list", "--json"}});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(parsesAsJson(json.out));
  EXPECT_NE(json.out.find(R"("name": "\u0001\u00ff)"
                          "\xc3\xa9"
                          R"(\"")"),
            std::string::npos)
      << json.out;

  const ChildResult list = runLumo(
      {.args = {renamed, "--list", "--no-color"}, .out = Sink::Terminal, .terminalColumns = 80});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_LE(widestLine(list.out), 80U);
  // In text, each of the four non-quote bytes, the UTF-8 ones included, is shown as \xNN, and the
  // quote is left as it is.
  EXPECT_NE(list.out.find(R"(\x01\xff\xc3\xa9")"), std::string::npos) << list.out;
  // The cut keeps the name's start and end and puts "..." in the middle, so both the run of a and
  // the run of z survive.
  EXPECT_NE(list.out.find(" .aaaa"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("a...z"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("zzzz\n"), std::string::npos) << list.out;

  // Colored, each label is in its style and followed by a reset.
  const ChildResult colored = runLumo({.args = {renamed, "--list", "--color"}});
  EXPECT_EQ(colored.status, 0);
  // A reset directly before a line feed shows that the styles end at the end of the line.
  EXPECT_NE(colored.out.find("\x1b[0m\n"), std::string::npos);
}

struct ListCase {
  const char* name;
  // "{data}" and "{elf}" stand for the fixtures, "{last}" for the number of
  // the last structure of {elf}.
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// gtest calls this to print a case, so failures name it instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListCli : public ::testing::TestWithParam<ListCase> {};

// Runs `--list --json` on the ELF file each time it is called. The highest index is the entry
// count minus one, because numbering starts at 0.
std::string filled(std::string text, const std::string& data, const std::string& elf) {
  const std::string last =
      std::to_string(jsonEntries(runLumo({.args = {elf, "--list", "--json"}}).out).size() - 1);
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{data}", data}, {"{elf}", elf}, {"{last}", last}}) {
    // Replaces every occurrence of the key. The loop ends only while no value contains its own
    // key.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

TEST_P(ListCli, ReportsAsExpected) {
  TempDir dir;
  const std::string data = dir.write("plain.txt", "just some text\n");
  const std::string elf = "/bin/true";
  // The ELF fixture must exist; the plain-data fixture is written fresh in a temporary directory.
  if (::access(elf.c_str(), R_OK) != 0) GTEST_SKIP() << elf << " is missing";
  ChildSpec spec;
  // Placeholders are filled in the arguments and in both expected streams, so messages can quote
  // the real paths and range.
  for (const std::string& arg : GetParam().args) spec.args.push_back(filled(arg, data, elf));
  const ChildResult r = runLumo(spec);
  EXPECT_EQ(r.out, filled(GetParam().out, data, elf));
  EXPECT_EQ(r.err, filled(GetParam().err, data, elf));
  EXPECT_EQ(r.status, GetParam().status);
}

// The last argument names each instance after its case, such as ListCli.ReportsAsExpected/NoFile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListCli,
    ::testing::Values(
        ListCase{"JsonWithoutList",
                 {"{elf}", "--json"},
                 "",
                 "error: `--json` works only with `--list`\n",
                 1},
        ListCase{"ListWithDiff",
                 {"{elf}", "--list", "--diff", "{elf}"},
                 "",
                 "error: `--list` and `--diff` are mutually exclusive\n",
                 1},
        ListCase{"ListWithRaw",
                 {"{elf}", "--raw", "--list"},
                 "",
                 "error: `--list` and `--raw` are mutually exclusive\n",
                 1},
        ListCase{"ListWithShowPalette",
                 {"--list", "--show-palette", "{elf}"},
                 "",
                 "error: `--list` and `--show-palette` are mutually exclusive\n",
                 1},
        ListCase{"PlainDataHasNoStructures",
                 {"{data}", "--list"},
                 "no format recognised: plain data has no structures\n",
                 "",
                 0},
        ListCase{"PlainDataAsJson", {"{data}", "--list", "--json"}, "[]\n", "", 0},
        ListCase{"NumberOfPlainData",
                 {"{data}", "--section", "0"},
                 "",
                 "error: {data} has no named sections\n",
                 1},
        ListCase{"NumberPastTheLast",
                 {"{elf}", "--section", "99999"},
                 "",
                 "error: no structure numbered 99999 (`--list` shows 0-{last})\n",
                 1},
        ListCase{"NumberTooLargeForAnyMap",
                 {"{elf}", "--section", "184467440737095516160"},
                 "",
                 "error: no structure numbered 184467440737095516160 (`--list` shows 0-{last})\n",
                 1},
        ListCase{"NoFile", {"--list"}, "", "error: no file specified\n", 1}),
    [](const ::testing::TestParamInfo<ListCase>& param_info) { return param_info.param.name; });

// A structure without a name (the ELF header) is reachable by its number:
// 1, after the first LOAD segment that holds it.
TEST(List, UnnamedStructureByNumber) {
  if (::access("/bin/true", R_OK) != 0) GTEST_SKIP() << "/bin/true is missing";
  // Index 0 is the first LOAD segment, which holds the header, so the header itself is number 1.
  const ChildResult r = runLumo({.args = {"/bin/true", "--section", "1", "--no-color"}});
  EXPECT_EQ(r.status, 0) << r.err;
  // readelf -h: the header of a 64-bit ELF file is 64 bytes.
  const ChildResult header = runChild("/usr/bin/readelf", {.args = {"-h", "/bin/true"}});
  // The check reads readelf's header listing and skips unless this is a 64-bit file with a 64-byte
  // header.
  if (header.out.find("Size of this header:               64 (bytes)") == std::string::npos) {
    GTEST_SKIP() << "/bin/true is not a 64-bit ELF file";
  }
  // 64 bytes from offset 0 end at 0x3f, which is 63.
  EXPECT_NE(r.out.find("\nBytes 0x0-0x3f (64 bytes)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace lumo::e2e
