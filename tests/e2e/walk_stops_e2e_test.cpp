// Where a format's walk stops at damage, --list and the legend say so in a
// line of their own; the dump itself stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

using namespace std::string_literals;

// A PNG whose second chunk claims 5000 bytes where 10 follow.
const std::string kCutPng =
    "\x89PNG\r\n\x1a\n"
    "\0\0\0\x0dIHDR"s +
    std::string(17, '\0') + "\0\0\x13\x88IDAT"s + std::string(10, '\0');

TEST(WalkStops, ListShowsTheStopAfterTheStructures) {
  TempDir dir;
  const std::string file = dir.write("cut.png", kCutPng);
  const ChildResult r = runLumo({.args = {file, "--list", "--no-color"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0  0x0-0x7     8 bytes  PNG signature\n"
            "1  0x8-0xf     8 bytes  chunk 0 IHDR\n"
            "2  0x10-0x1c  13 bytes  data of chunk 0 IHDR\n"
            "3  0x1d-0x20   4 bytes  CRC of chunk 0 IHDR\n"
            "4  0x21-0x28   8 bytes  chunk 1 IDAT\n"
            "5  0x29-0x32  10 bytes  data of chunk 1 IDAT\n"
            "6  0x13b1      0 bytes  CRC of chunk 1 IDAT\n"
            "   0x21  walk stopped: chunk 1 claims 5000 bytes, past the end\n");
  // A window that ends before the stop leaves it out; JSON has no stops.
  const ChildResult window = runLumo({.args = {file, "--list", "--length", "0x21"}});
  EXPECT_EQ(window.out.find("walk stopped"), std::string::npos) << window.out;
  const ChildResult json = runLumo({.args = {file, "--list", "--json"}});
  EXPECT_EQ(json.out.find("walk stopped"), std::string::npos) << json.out;
}

// From a pipe, the legend reads the whole input first: the stop shows there
// as in a file's legend, and the dump is the file's.
TEST(WalkStops, LegendOfAStreamShowsTheStop) {
  TempDir dir;
  const std::string file = dir.write("cut.png", kCutPng);
  const ChildResult r = runLumo({.args = {"-", "--legend", "--no-color"}, .stdinData = kCutPng});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string legend =
      "Legend:\n"
      "0  0x0-0x7     8 bytes  PNG signature\n"
      "1  0x8-0xf     8 bytes  chunk 0 IHDR\n"
      "2  0x10-0x1c  13 bytes  data of chunk 0 IHDR\n"
      "3  0x1d-0x20   4 bytes  CRC of chunk 0 IHDR\n"
      "4  0x21-0x28   8 bytes  chunk 1 IDAT\n"
      "5  0x29-0x32  10 bytes  data of chunk 1 IDAT\n"
      "   0x21  walk stopped: chunk 1 claims 5000 bytes, past the end\n";
  EXPECT_NE(r.out.find(legend), std::string::npos) << r.out;
  const ChildResult fromFile = runLumo({.args = {file, "--legend", "--no-color"}});
  EXPECT_NE(fromFile.out.find(legend), std::string::npos) << fromFile.out;
  for (const char* color : {"--color", "--no-color"}) {
    const ChildResult streamed = runLumo({.args = {"-", color}, .stdinData = kCutPng});
    const ChildResult dumped = runLumo({.args = {file, color}});
    EXPECT_EQ(streamed.out, dumped.out) << color;
    EXPECT_EQ(dumped.out.find("walk stopped"), std::string::npos) << color;
  }
}

// Files cut short list only what they hold, and say what was claimed past
// the end in the stop: --list, its JSON and --section of a structure past
// the end.
TEST(WalkStops, StructuresPastTheEndAreClipped) {
  // A GIF with two colors whose image 0 claims a sub-block of 255 bytes,
  // of which 3 follow.
  const std::string gif = "GIF89a\x02\0\x02\0\x80\0\0"s + std::string(6, '\0') +
                          ",\0\0\0\0\x02\0\x02\0\0\x02\xff"s + "abc";
  // An MZ stub before a ZIP: e_lfanew points far past the end.
  const std::string stub =
      "MZ"s + std::string(58, '\0') + "\x03\x04\x14\0"s + "PK\x05\x06"s + std::string(18, '\0');
  // The stop's line may be cut to the width: only its start is compared.
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> args;
    std::string out;
    std::string stop;  // where the output ends, when not empty
  };
  const std::vector<Case> cases = {
      {"gif",
       gif,
       {"--list", "--no-color"},
       "0  0x0-0xc    13 bytes  GIF header and logical screen descriptor\n"
       "1  0xd-0x12    6 bytes  global color table\n"
       "2  0x13-0x1c  10 bytes  image 0 descriptor (2x2)\n"
       "3  0x1d-0x21   5 bytes  data of image 0\n",
       "   0x1e  walk stopped: a sub-block of"},
      {"gif json",
       gif,
       {"--list", "--json", "--section", "3"},
       "[\n"
       R"(  {"index": 3, "kind": "data of image", "name": "image 0", "label": "data of image 0", )"
       R"("offset": 29, "size": 257, "parent": null, "selectable": true, "in_file": true, )"
       R"("present": 5, "slot": "c4_alt"})"
       "\n]\n",
       ""},
      {"stub",
       stub,
       {"--list", "--no-color"},
       "0  0x0-0x1     2 bytes  DOS header e_magic\n"
       "1  0x2-0x3b   58 bytes  DOS header\n"
       "2  0x3c-0x3f   4 bytes  DOS header e_lfanew\n"
       "3  0x140403    0 bytes  PE signature\n"
       "4  0x140407    0 bytes  COFF file header\n"
       "   0x3c  walk stopped: e_lfanew 0x140403 points past the end\n",
       ""},
      {"stub structure 3",
       stub,
       {"--section", "3", "--no-color"},
       "No bytes at 0x140403 of 86 bytes\n",
       ""},
  };
  TempDir dir;
  const std::string file = dir.write("cut", gif);
  const std::string stub_file = dir.write("stub", stub);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {c.input == gif ? file : stub_file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = runLumo({.args = args});
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.stop.empty()) {
      EXPECT_EQ(r.out, c.out);
    } else {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
      EXPECT_EQ(r.out.substr(c.out.size(), c.stop.size()), c.stop);
    }
  }
  // --section of image 0 shows all that the input holds of it.
  const ChildResult image = runLumo({.args = {file, "--section", "image 0", "--no-color"}});
  EXPECT_TRUE(image.out.ends_with("Bytes 0x1d-0x21 (5 bytes) of 34 bytes\n")) << image.out;
}

}  // namespace
}  // namespace lumo::e2e
