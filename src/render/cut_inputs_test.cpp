// Checks that a file cut short anywhere lists only what the input holds:
// every structure is clipped at the end, and whatever claims bytes past it
// leaves a stop that says so.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/parser_test_support.h"
#include "parsers/registry.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

using namespace lumo::testing;
using namespace std::string_view_literals;

// Whole files of each format that walks sizes from its headers, each a few
// structures deep.
Bytes gifFile() {
  return cat({text("GIF89a"), le(2, 2), le(2, 2), Bytes{0x80, 0, 0}, zeros(6),  // two colors
              text("!\xfe\x02hi\x00"sv),                                        // a comment
              text(","), zeros(4), le(2, 2), le(2, 2), Bytes{0},                // image 0
              Bytes{2, 3, 1, 2, 3, 0}, text(";")});
}

Bytes pngChunk(std::string_view type, std::size_t length) {
  return cat({be(length, 4), text(type), zeros(length), zeros(4)});
}
Bytes pngFile() {
  return cat(
      {text("\x89PNG\r\n\x1a\n"), pngChunk("IHDR", 13), pngChunk("IDAT", 20), pngChunk("IEND", 0)});
}

Bytes zipFile() {
  const Bytes local = cat({text("PK\3\4"), zeros(14), le(5, 4), le(5, 4), le(5, 2), le(0, 2),
                           text("a.txt"), text("hello")});
  const Bytes central = cat({text("PK\1\2"), zeros(16), le(5, 4), le(5, 4), le(5, 2), zeros(12),
                             le(0, 4), text("a.txt")});
  return cat({local, central, text("PK\5\6"), zeros(4), le(1, 2), le(1, 2), le(central.size(), 4),
              le(local.size(), 4), zeros(2)});
}

Bytes wasmFile() {
  return cat({text("\0asm\1\0\0\0"sv), text("\x01\x04\x01\x60\x00\x00"sv),
              text("\x00\x08\x04name\x00\x01\x00"sv)});
}

// A 64-bit ELF file: one program header for a segment of 40 bytes at 120,
// two section headers at 160 (a null one and one for the segment's bytes).
Bytes elfFile() {
  Bytes file = cat({text("\x7f"
                         "ELF\x02\x01\x01"),
                    zeros(57)});
  put(file, 32, 64, 8);   // e_phoff
  put(file, 40, 160, 8);  // e_shoff
  put(file, 54, 56, 2);   // e_phentsize
  put(file, 56, 1, 2);    // e_phnum
  put(file, 58, 64, 2);   // e_shentsize
  put(file, 60, 2, 2);    // e_shnum
  put(file, 64, 1, 4);    // PT_LOAD
  put(file, 64 + 8, 120, 8);
  put(file, 64 + 32, 40, 8);
  put(file, 160 + 64 + 4, 1, 4);  // SHT_PROGBITS
  put(file, 160 + 64 + 24, 120, 8);
  put(file, 160 + 64 + 32, 40, 8);
  file.resize(160 + 2 * 64);
  return file;
}

TEST(CutInputs, EveryStructureIsClippedAndEveryClaimPastTheEndStops) {
  struct Case {
    std::string name;
    Bytes file;
  };
  const std::vector<Case> cases = {{"gif", gifFile()},
                                   {"png", pngFile()},
                                   {"zip", zipFile()},
                                   {"wasm", wasmFile()},
                                   {"elf", elfFile()}};
  for (const Case& c : cases) {
    // The whole file claims nothing past its end and stops nowhere.
    Result<Colormap> whole = buildColormap(c.file, nullptr, true);
    ASSERT_TRUE(whole) << c.name;
    const StructureMap whole_map = structureMap(*whole);
    EXPECT_GE(labelledStructures(whole_map).size(), 4u) << c.name;
    EXPECT_TRUE(whole_map.stops().empty()) << c.name;
    for (std::size_t n = 1; n < c.file.size(); ++n) {
      SCOPED_TRACE(c.name + " cut to " + std::to_string(n) + " bytes");
      const Bytes cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(n));
      Result<Colormap> colormap = buildColormap(cut, nullptr, true);
      ASSERT_TRUE(colormap);
      const StructureMap map = structureMap(*colormap);
      bool claims_past_end = false;
      for (const LabelledStructure& s : labelledStructures(map)) {
        EXPECT_LE(s.present, s.size) << s.label;
        if (s.present > 0) {
          EXPECT_LE(s.end(), n) << s.label;
        } else {
          EXPECT_EQ(s.end(), s.offset) << s.label;
        }
        claims_past_end = claims_past_end || !s.whole();
      }
      EXPECT_TRUE(!claims_past_end || !map.stops().empty());
    }
  }
}

// The cases the issue names: what each lists, and where it stops.
TEST(CutInputs, ClaimsPastTheEndAsListed) {
  struct Case {
    std::string name;
    Bytes input;
    std::vector<std::string> cut;  // "label offset present/size" of each cut short
    std::vector<std::string> stops;
  };
  const Bytes gif = gifFile();
  // A zip64 member, walked forward, whose compressed size is 2^64 - 1.
  const Bytes zip64 =
      cat({text("PK\3\4"), zeros(14), le(0xffffffff, 4), le(0xffffffff, 4), le(1, 2), le(20, 2),
           text("a"), le(1, 2), le(16, 2), le(5, 8), le(UINT64_MAX, 8), text("hello")});
  const std::vector<Case> cases = {
      {"gif cut in image 0's data",
       Bytes(gif.begin(), gif.begin() + 39),
       {"data of image 0 35 4/5"},
       {"0x24 a sub-block of data of image 0 claims 3 bytes, past the end"}},
      {"gif cut in the comment",
       Bytes(gif.begin(), gif.begin() + 22),
       {"sub-blocks of extension 0 21 1/3"},
       {"0x15 a sub-block of sub-blocks of extension 0 claims 2 bytes, past the end"}},
      {"zip64 size past 2^64",
       zip64,
       {"data of member 0 a 51 5/18446744073709551564"},
       {"0x33 data of member 0 a claims 18446744073709551615 bytes, past the end"}},
      {"PE signature past the end",
       cat({text("MZ"), zeros(58), le(0x140403, 4), zeros(100)}),
       {"PE signature 1311747 0/4", "COFF file header 1311751 0/20"},
       {"0x3c e_lfanew 0x140403 points past the end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Colormap> colormap = buildColormap(c.input, nullptr, true);
    ASSERT_TRUE(colormap);
    const StructureMap map = structureMap(*colormap);
    std::vector<std::string> cut;
    for (const LabelledStructure& s : labelledStructures(map)) {
      if (s.whole()) continue;
      cut.push_back(s.label + " " + std::to_string(s.offset) + " " + std::to_string(s.present) +
                    "/" + std::to_string(s.size));
    }
    EXPECT_EQ(cut, c.cut);
    std::vector<std::string> stops;
    for (const MapStop& stop : map.stops()) {
      char offset[24];
      const int written = std::snprintf(offset, sizeof offset, "0x%llx",
                                        static_cast<unsigned long long>(stop.offset));
      stops.push_back(std::string(offset, static_cast<std::size_t>(written)) + " " +
                      std::string(stop.reason));
    }
    EXPECT_EQ(stops, c.stops);
  }
}

}  // namespace
}  // namespace lumo
