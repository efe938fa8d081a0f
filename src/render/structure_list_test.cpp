// The list's layout: columns, sizes, the width lines keep within, the case
// of offsets and where the style ends.
#include "render/structure_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colormap/colormap.h"
#include "config/palette.h"
#include "render/legend.h"
#include "render/number_text.h"
#include "render/size_footer.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

std::string listOf(const Colormap& colormap, bool color = false) {
  const StructureMap map = structureMap(colormap);
  std::vector<std::uint32_t> shown;
  for (const LabelledStructure& structure : labelledStructures(map))
    shown.push_back(structure.index);
  StringSink sink;
  OutputBuffer out(sink);
  EXPECT_TRUE(writeStructureList(map, shown, defaultPalette(), color, out));
  EXPECT_TRUE(out.flush());
  return sink.text;
}

// A count lines up on its last digit and the label column stays put
// whether the unit is "byte" or "bytes".
TEST(StructureList, SizesLineUpWithOneByte) {
  Colormap colormap(true);
  colormap.paint(0, 16, kC1, "header");
  colormap.paint(16, 1, kC2, "flag");
  colormap.paint(17, 300, kC3, "body");
  colormap.resolve();
  EXPECT_EQ(listOf(colormap),
            "0  0x0-0xf      16 bytes  header\n"
            "1  0x10-0x10     1 byte   flag\n"
            "2  0x11-0x13c  300 bytes  body\n");

  Colormap single(true);
  single.paint(0, 1, kC1, "flag");
  single.resolve();
  EXPECT_EQ(listOf(single), "0  0x0-0x0  1 byte  flag\n");
}

// --uppercase reaches every offset: the range and stop columns of the list,
// the size line; "0x" stays as it is.
TEST(StructureList, UppercaseDigitsInEveryOffset) {
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {hexText(0xabcdef09, true), "0xABCDEF09"},
           {hexText(0xabcdef09, false), "0xabcdef09"},
           {hexText(0, true), "0x0"},
           {rangeText(0xfa, 0x10b, true), "0xFA-0x10A"},
           {rangeText(0xfa, 0xfa, true), "0xFA"},
           {windowFooterText(0x1a, 6, 0x2f, true), "Bytes 0x1A-0x1F (6 bytes) of 47 bytes\n"},
           {windowFooterText(0xff, 0, std::nullopt, true), "No bytes at 0xFF\n"},
           {windowFooterText(0xff, 0, std::nullopt, false), "No bytes at 0xff\n"},
       }) {
    EXPECT_EQ(c.text, c.expected);
  }

  Colormap colormap(true);
  colormap.paint(0xa0, 0x10, kC1, "header");
  colormap.addStop(0xbc, LabelText() << "cut short");
  colormap.resolve();
  const StructureMap map = structureMap(colormap);
  StringSink sink;
  OutputBuffer out(sink);
  ASSERT_TRUE(writeStructureList(map, {0}, defaultPalette(), false, out, {}, map.stops(),
                                 {.uppercase = true}));
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(sink.text,
            "0  0xA0-0xAF  16 bytes  header\n"
            "   0xBC  walk stopped: cut short\n");
}

// A terminal's own width; 80 where it does not tell; no limit where the
// output is no terminal.
TEST(StructureList, ListWidthFollowsTheTerminal) {
  struct Case {
    std::optional<std::size_t> columns;
    std::size_t width;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, kNoWidthLimit},
           {0, kListWidth},
           {200, 200},
           {80, 80},
           {40, 40},
           {1, 1},
       }) {
    EXPECT_EQ(listWidth(c.columns), c.width) << c.columns.value_or(999);
  }

  // Lines keep within the width; a narrow one still leaves a label its
  // least room; no limit cuts nothing.
  Colormap colormap(true);
  colormap.paint(0, 16, kC1, "header " + std::string(200, 'x') + " end");
  colormap.resolve();
  const StructureMap map = structureMap(colormap);
  const auto listIn = [&](std::size_t width) {
    StringSink sink;
    OutputBuffer out(sink);
    EXPECT_TRUE(
        writeStructureList(map, {0}, defaultPalette(), false, out, {}, {}, {.width = width}));
    EXPECT_TRUE(out.flush());
    return sink.text;
  };
  const std::string prefix = "0  0x0-0xf  16 bytes  ";
  EXPECT_EQ(listIn(120).size(), 121U);
  EXPECT_EQ(listIn(kListWidth).size(), kListWidth + 1);
  EXPECT_EQ(listIn(10), prefix + "header ...xx end\n");
  EXPECT_EQ(listIn(kNoWidthLimit), prefix + "header " + std::string(200, 'x') + " end\n");
}

}  // namespace
}  // namespace lumo
