// The viewer's reads of a document: bytes, slots in any order of offsets,
// and the path of structures around an offset.
#include "app/document_view_source.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace lumo {
namespace {

class DocumentViewSourceTest : public ::testing::Test {
 protected:
  DocumentViewSourceTest() : bytes_(128, 0x41), access_(bytes_), colormap_(true) {
    colormap_.paint(0, 64, kC1, "header");
    colormap_.paint(16, 8, kC2, "field");
    colormap_.paint(96, 16, kC3, "table");
    colormap_.resolve();
  }

  std::vector<std::uint8_t> bytes_;
  MemoryAccess access_;
  Colormap colormap_;
};

TEST_F(DocumentViewSourceTest, PathIsOutermostFirst) {
  DocumentViewSource source(access_, colormap_);
  const std::vector<std::string> inner = {"header", "field"};
  const std::vector<std::string> outer = {"header"};
  const std::vector<std::string> table = {"table"};
  EXPECT_EQ(source.pathAt(20), inner);
  EXPECT_EQ(source.pathAt(23), inner);
  EXPECT_EQ(source.pathAt(24), outer);
  EXPECT_EQ(source.pathAt(0), outer);
  EXPECT_EQ(source.pathAt(64), std::vector<std::string>{});
  EXPECT_EQ(source.pathAt(111), table);
  EXPECT_EQ(source.pathAt(500), std::vector<std::string>{});
}

TEST_F(DocumentViewSourceTest, SlotsAndBytesAtAnyOffsetInAnyOrder) {
  DocumentViewSource source(access_, colormap_);
  EXPECT_EQ(source.size(), 128u);
  std::array<std::uint8_t, 4> got{};
  std::array<std::uint8_t, 4> slots{};
  // Forwards, then back to an earlier offset, as a viewer scrolls.
  for (const std::uint64_t offset : {96u, 14u, 0u, 22u}) {
    ASSERT_EQ(source.read(offset, got.data(), got.size()), 4u);
    source.slots(offset, got.data(), got.size(), slots.data());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::uint64_t at = offset + i;
      const PaletteSlot expected = at >= 96 ? kC3 : (at >= 16 && at < 24) ? kC2 : kC1;
      EXPECT_EQ(slots[i], expected) << at;
    }
  }
  EXPECT_EQ(source.read(126, got.data(), got.size()), 2u);
}

}  // namespace
}  // namespace lumo
