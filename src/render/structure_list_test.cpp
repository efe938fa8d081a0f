// The list's layout: columns, sizes, the width lines keep within, the case
// of offsets and where the style ends.
#include "render/structure_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colormap/colormap.h"
#include "config/palette.h"
#include "render/legend.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

std::string listOf(const Colormap& colormap, bool color = false) {
  const StructureMap map = structureMap(colormap);
  std::vector<std::uint32_t> shown;
  for (const Structure& structure : map.structures) shown.push_back(structure.index);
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

}  // namespace
}  // namespace lumo
