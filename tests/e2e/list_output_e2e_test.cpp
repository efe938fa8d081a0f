// The edges of --list's output: plain data, the width of its lines, the
// case of its offsets and where its styles end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

const std::string kPlainData = "hello world, this is some data\xff\xfe";

std::string bigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG chunk; lumo does not check its CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
  return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + "CRC!";
}

// A PNG whose structures end at offsets with the digits a-f.
std::string smallPng() {
  return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", std::string(13, '\1')) +
         pngChunk("tEXt", "Comment" + std::string(1, '\0') + std::string(192, 'x')) +
         pngChunk("IEND", "");
}

// The lines that are not dump lines, with every "0x" number in upper case.
std::string offsetsInUpperCase(const std::string& text, bool upper) {
  const std::regex dumpLine("^[0-9a-fA-F]{8} \\|");
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, dumpLine)) continue;
    std::string converted;
    std::size_t at = 0;
    for (std::size_t found; (found = line.find("0x", at)) != std::string::npos;) {
      std::size_t end = found + 2;
      while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
      converted += line.substr(at, found + 2 - at);
      for (std::size_t i = found + 2; i < end; ++i) {
        converted +=
            static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(line[i])) : line[i]);
      }
      at = end;
    }
    kept += converted + line.substr(at) + "\n";
  }
  return kept;
}

// Plain data has no structures: the list says so in one line, JSON gives
// an empty array; from a file and from a pipe alike.
TEST(ListOutput, PlainDataSaysNoFormatWasRecognised) {
  TempDir dir;
  const std::string file = dir.write("plain.bin", kPlainData);
  struct Case {
    std::vector<std::string> args;
    std::string stdinData;
    std::string out;
  };
  const std::string none = "no format recognised: plain data has no structures\n";
  for (const Case& c : std::vector<Case>{
           {{file, "--list"}, "", none},
           {{file, "--list", "--color"}, "", none},
           {{file, "--list", "--skip", "4", "--length", "4"}, "", none},
           {{"-", "--list"}, kPlainData, none},
           {{file, "--list", "--json"}, "", "[]\n"},
           {{"-", "--list", "--json"}, kPlainData, "[]\n"},
       }) {
    SCOPED_TRACE(c.args.back());
    const ChildResult r = runLumo({.args = c.args, .stdinData = c.stdinData});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

// --uppercase reaches the offsets of the list, the legend, the headings and
// the size line, as it does the dump's; labels stay as they are.
TEST(ListOutput, UppercaseReachesEveryOffset) {
  TempDir dir;
  const std::string file = dir.write("small.png", smallPng());
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {"--list"},
           {"--legend", "--skip", "0xe0", "--length", "32"},
           {"--annotate", "--skip", "0xe0", "--length", "32"},
           {"--skip", "0xfa"},
       }) {
    SCOPED_TRACE(mode.front());
    std::vector<std::string> args = {file, "--no-color"};
    args.insert(args.end(), mode.begin(), mode.end());
    std::vector<std::string> upperArgs = args;
    upperArgs.emplace_back("--uppercase");
    const ChildResult lower = runLumo({.args = args});
    const ChildResult upper = runLumo({.args = upperArgs});
    ASSERT_EQ(lower.status, 0) << lower.err;
    ASSERT_EQ(upper.status, 0) << upper.err;
    // The window has offsets with letters to change.
    EXPECT_NE(offsetsInUpperCase(lower.out, false), offsetsInUpperCase(lower.out, true));
    EXPECT_EQ(offsetsInUpperCase(upper.out, false), offsetsInUpperCase(lower.out, true));
  }
}

// A palette with backgrounds: every styled line of the list and the legend
// ends its style before the line feed, so no background runs on to the edge.
TEST(ListOutput, StylesEndBeforeTheLineFeed) {
  TempDir dir;
  const std::string png = dir.write("small.png", smallPng());
  const std::string plain = dir.write("plain.bin", kPlainData);
  std::string palette = ".palette = {\n";
  for (const char* slot : {"normal", "normal_alt", "normal_accent", "c1", "c1_alt", "c1_accent",
                           "c2", "c2_alt", "c2_accent", "c3", "c3_alt", "c3_accent", "c4", "c4_alt",
                           "c4_accent", "c5", "c5_alt", "c5_accent"}) {
    palette += std::string("  .") + slot + " = @color(\"red:blue\"),\n";
  }
  dir.write("config/lumo/config.ziggy", palette + "}\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {png, "--list"},
           {png, "--legend", "--skip", "0xe0", "--length", "0x40"},
           {plain, "--legend"},
       }) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> colored = args;
    colored.emplace_back("--color");
    const ChildResult r =
        runLumo({.args = colored,
                 .env = {"HOME=/nonexistent", "XDG_CONFIG_HOME=" + dir.path() + "/config"}});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("\x1b[44m"), std::string::npos) << r.out;
    const std::string tail = r.out.substr(r.out.find(args[1] == "--list" ? "" : "Legend:\n"));
    std::istringstream lines(tail);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t last = line.rfind('\x1b');
      if (last == std::string::npos) continue;
      EXPECT_EQ(line.compare(last, 4, "\x1b[0m"), 0) << line;
    }
  }
}

std::size_t widestLine(const std::string& text) {
  std::size_t widest = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  return widest;
}

// A ZIP (made by python's zipfile) with one member whose name is 120
// bytes long, which its labels keep whole; empty without python3.
std::string zipWithLongName(const TempDir& dir) {
  const std::string path = dir.path() + "/long.zip";
  const ChildResult made =
      runChild("/usr/bin/python3", {.args = {"-c",
                                             "import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                             "    z.writestr('n' * 116 + '.end', b'data')\n"
                                             "    z.writestr('short', b'')\n",
                                             path}});
  return made.status == 0 ? path : std::string();
}

// --list fits the width of its terminal, 80 columns where the terminal
// does not tell, and cuts nothing in a pipe; the legend keeps 80 columns.
TEST(ListOutput, ListFitsItsTerminalAndCutsNothingInAPipe) {
  TempDir dir;
  const std::string zip = zipWithLongName(dir);
  if (zip.empty()) GTEST_SKIP() << "python3 is missing";
  const std::string name = std::string(116, 'n') + ".end";
  struct Case {
    std::string what;
    std::vector<std::string> args;
    Sink out;
    unsigned short columns;
    std::size_t widest;  // at most
    bool whole;          // the name shows uncut
  };
  const std::vector<std::string> list = {zip, "--list", "--no-color"};
  const std::vector<std::string> legend = {zip, "--legend", "--no-color", "--length", "64"};
  for (const Case& c : std::vector<Case>{
           {"pipe", list, Sink::Pipe, 0, 400, true},
           {"terminal of 300", list, Sink::Terminal, 300, 300, true},
           {"terminal of 150", list, Sink::Terminal, 150, 150, false},
           {"terminal of 100", list, Sink::Terminal, 100, 100, false},
           {"terminal without a width", list, Sink::Terminal, 0, 80, false},
           {"legend in a pipe", legend, Sink::Pipe, 0, 80, false},
           {"legend on a terminal of 200", legend, Sink::Terminal, 200, 80, false},
       }) {
    SCOPED_TRACE(c.what);
    const ChildResult r = runLumo({.args = c.args, .out = c.out, .terminalColumns = c.columns});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(widestLine(r.out), c.widest) << r.out;
    EXPECT_EQ(r.out.find(name) != std::string::npos, c.whole) << r.out;
    // A cut line fills its width.
    if (!c.whole) {
      EXPECT_GT(widestLine(r.out), c.widest - 4) << r.out;
    }
  }
}

}  // namespace
}  // namespace lumo::e2e
