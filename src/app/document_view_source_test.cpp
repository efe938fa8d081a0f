// The viewer's reads of a document: bytes, slots in any order of offsets,
// and the path of structures around an offset.
#include "app/document_view_source.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "colormap/painter.h"

namespace lumo {
namespace {

// The fixture's 128 bytes hold a header over 0 to 64, with a field over 16 to 24 inside it, and a
// table over 96 to 112. The colormap is resolved before any source is built from it.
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
  // 24 is the first byte past the field, so only the header is left; 64 is the header's end and
  // lies in nothing, as does 500, which is past the input.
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
    // Every read here is whole, because no offset is within four bytes of the end.
    ASSERT_EQ(source.read(offset, got.data(), got.size()), 4u);
    source.slots(offset, got.data(), got.size(), slots.data());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::uint64_t at = offset + i;
      // Offset 14 straddles the field's start (14 and 15 are header, 16 and 17 are field) and 22
      // straddles its end, so the slots change in the middle of a read.
      const PaletteSlot expected = at >= 96 ? kC3 : (at >= 16 && at < 24) ? kC2 : kC1;
      EXPECT_EQ(slots[i], expected) << at;
    }
  }
  // Only 126 and 127 lie before the end of the 128 bytes, so two bytes come back.
  EXPECT_EQ(source.read(126, got.data(), got.size()), 2u);
}

// The viewer's list keeps --list's numbers, parents and names; a section
// without bytes in the file ends where it starts; names and numbers are
// looked up as --section looks them up.
TEST(DocumentViewSource, StructuresAreTheMapsWithItsNumbersAndNames) {
  std::vector<std::uint8_t> bytes(128, 0);
  MemoryAccess access(bytes);
  Colormap colormap(true);
  const Painter painter(colormap);
  // Each section sets kind, name and select to the same text.
  const auto section = [](std::string_view name) {
    return [name](Label& label) {
      label.kind = "section";
      label.name = name;
      label.select = name;
    };
  };
  // The segment is painted without paintSelectable, so its entry has an empty name.
  painter.paint(0, 64, kC1, [](Label& label) { label.kind = "segment"; });
  painter.paintSelectable(16, 8, kC2, section(".text"));
  painter.paintSelectable(32, 8, kC2, section(".data"));
  painter.paintSelectable(80, 8, kC3, section(".text"));
  painter.mark(100, 32, false, section(".bss"));
  colormap.resolve();
  DocumentViewSource source(access, colormap);
  const std::span<const ViewStructure> all = source.structures();
  ASSERT_EQ(all.size(), 5u);
  std::vector<std::string> shown;
  for (const ViewStructure& s : all) {
    shown.push_back(s.name + " " + std::to_string(s.offset) + "-" + std::to_string(s.end) + " " +
                    (s.parent == kNoStructure ? std::string("-") : std::to_string(s.parent)));
  }
  // The second .text, over 80 to 88, lies outside the segment's 0 to 64, so it has no parent, like
  // .bss.
  const std::vector<std::string> expected = {" 0-64 -", ".text 16-24 0", ".data 32-40 0",
                                             ".text 80-88 -", ".bss 100-100 -"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(source.structuresNamed(".text"), (std::vector<std::uint32_t>{1, 3}));
  // "2" is taken as a structure number and gives .data; "5" is past the last number, 4, so it
  // gives nothing.
  EXPECT_EQ(source.structuresNamed("2"), std::vector<std::uint32_t>{2});
  EXPECT_EQ(source.structuresNamed("5"), std::vector<std::uint32_t>{});
  EXPECT_EQ(source.innermostAt(20), 1u);
  // 30 lies in the segment between .text and .data, so the segment itself is innermost. .bss has
  // no bytes, so nothing holds 100.
  EXPECT_EQ(source.innermostAt(30), 0u);
  EXPECT_EQ(source.innermostAt(100), std::nullopt);
  // The expected numbers follow the list above: 2 is .data and 3 is the .text at 80.
  EXPECT_EQ(source.siblingStart(0, 16, true), 2u);
  EXPECT_EQ(source.siblingStart(kNoStructure, 0, true), 3u);  // .bss has no bytes
}

}  // namespace
}  // namespace lumo
