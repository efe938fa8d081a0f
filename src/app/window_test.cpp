// The list of section names that an unknown --section name gets.
#include "app/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colormap/painter.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

// Section `name` at [offset, offset + size), as each slice of a universal
// Mach-O file records its own.
struct Placed {
  std::uint64_t offset;
  std::uint64_t size;
  std::string name;
};

// Paints each placement as a selectable section of kind "section", resolves the colormap and lists
// its names against the structure map built from it.
std::string namesOf(KeptNames kept, const std::vector<Placed>& placed) {
  Colormap colormap(kept);
  const Painter painter(colormap);
  for (const Placed& p : placed) {
    painter.paintSelectable(p.offset, p.size, kC4, [&p](Label& label) {
      label.kind = "section";
      label.name = p.name;
      label.select = p.name;
    });
  }
  colormap.resolve();
  return sectionNameList(colormap, structureMap(colormap));
}

TEST(SectionNameList, EachNameOnceWithTheNumbersOfItsStructures) {
  std::vector<Placed> many;
  // Twelve structures of one name exercise the eight-number cut.
  for (std::uint64_t k = 0; k < 12; ++k) many.push_back({k * 16, 16, "same"});
  std::vector<Placed> distinct;
  // Forty-five distinct names exercise the forty-name cut.
  for (std::uint64_t k = 0; k < 45; ++k) distinct.push_back({k * 16, 16, "s" + std::to_string(k)});
  struct Case {
    std::string what;
    KeptNames kept;
    std::vector<Placed> placed;
    std::string list;
  };
  // Structures are numbered in offset order, so __text holds 0 and 2 and __data 1 and 3; a name
  // held by one structure gets no numbers. In the hostile case the escape byte comes back as the
  // four characters \x1b.
  for (const Case& c : std::vector<Case>{
           {"two slices",
            KeptNames::All,
            {{0, 16, "__text"},
             {16, 8, "__data"},
             {64, 16, "__text"},
             {80, 8, "__data"},
             {96, 4, "only"}},
            "__text (0, 2), __data (1, 3), only"},
           // Without labels the numbers would not be those of --list.
           {"no labels",
            KeptNames::Sections,
            {{0, 16, "__text"}, {64, 16, "__text"}, {96, 4, "only"}},
            "__text, only"},
           {"many numbers", KeptNames::All, many, "same (0, 1, 2, 3, 4, 5, 6, 7, ...)"},
           {"hostile name", KeptNames::All, {{0, 4, "a\x1b[2J"}}, "a\\x1b[2J"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(namesOf(c.kept, c.placed), c.list);
  }
  const std::string cut = namesOf(KeptNames::All, distinct);
  // Only the ends are checked: s0 through s39 are listed, and the five names left over give ",
  // ...".
  EXPECT_TRUE(cut.starts_with("s0, s1, s2, ")) << cut;
  EXPECT_TRUE(cut.ends_with(", s39, ...")) << cut;
}

TEST(SectionNameList, NamesRepeatOnlyInDifferentPlaces) {
  Colormap same(KeptNames::Sections);
  const Painter onSame(same);
  const auto named = [](std::string_view name) {
    return [name](Label& label) {
      label.kind = "section";
      label.name = name;
      label.select = name;
    };
  };
  onSame.paintSelectable(0, 16, kC4, named(".text"));
  // The same name painted twice at the same place is not a repeat.
  onSame.paintSelectable(0, 16, kC4, named(".text"));
  onSame.paintSelectable(16, 16, kC4, named(".data"));
  same.resolve();
  EXPECT_FALSE(sectionNamesRepeat(same));

  Colormap apart(KeptNames::Sections);
  const Painter onApart(apart);
  onApart.paintSelectable(0, 16, kC4, named("__text"));
  // The same name at 0 and at 64 is a repeat, as in two slices of one file.
  onApart.paintSelectable(64, 16, kC4, named("__text"));
  apart.resolve();
  EXPECT_TRUE(sectionNamesRepeat(apart));
}

}  // namespace
}  // namespace lumo
