/*
 * Checks the map's lookups by offset, range, level and name against plain scans over every
 * structure, on maps of random structures from a fixed seed. A small nested map, whose answers are
 * worked out by hand, also checks innermost, neighbours and chain.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "colormap/painter.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

// The lookups of the map against a scan of every structure, on maps made of
// random structures: nested, overlapping, without bytes, past the end.

std::uint32_t scanInnermost(const StructureMap& map, std::uint64_t offset) {
  std::uint32_t found = kNoStructure;
  for (std::uint32_t n = 0; n < map.size(); ++n) {
    // Later matches overwrite earlier ones, so the result is the last holder in map order.
    if (map[n].offset <= offset && offset < map[n].end()) found = n;
  }
  return found;
}

std::vector<std::uint32_t> scanMeeting(const StructureMap& map, std::uint64_t start,
                                       std::uint64_t end) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t n = 0; n < map.size(); ++n) {
    const Structure s = map[n];
    // With bytes, a structure meets the range when they overlap; without, when its offset lies in
    // [start, end).
    const bool meets = s.end() > s.offset ? s.offset < end && s.end() > start
                                          : s.offset >= start && s.offset < end;
    if (meets) found.push_back(n);
  }
  return found;
}

std::uint32_t scanNext(const StructureMap& map, std::uint32_t number) {
  for (std::uint32_t n = number + 1; n < map.size(); ++n) {
    if (map[n].parent == map[number].parent) return n;
  }
  return kNoStructure;
}

std::uint32_t scanPrevious(const StructureMap& map, std::uint32_t number) {
  // Counts down from number - 1; number 0 finds nothing.
  for (std::uint32_t n = number; n-- > 0;) {
    if (map[n].parent == map[number].parent) return n;
  }
  return kNoStructure;
}

void paintRandomly(Colormap& colormap, std::mt19937_64& random, std::size_t count,
                   std::uint64_t span) {
  const Painter painter(colormap);
  std::uniform_int_distribution<std::uint64_t> place(0, span);
  std::uniform_int_distribution<int> shape(0, 9);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t start = place(random);
    const int kind = shape(random);
    // Mostly short, some long (containers), some empty.
    const std::uint64_t length = kind == 0 ? 0 : kind < 3 ? place(random) : place(random) % 40;
    // Only 13 names, so larger maps give ambiguous names.
    const std::string name = "n" + std::to_string(k % 13);
    const auto describe = [&](Label& label) {
      label.kind = "part";
      label.index = k;
      label.name = name;
      // Only even kinds are selectable; kind 9, sent to mark, never is.
      if (kind % 2 == 0) label.select = label.name;
    };
    if (kind == 9) {
      // The flag given to mark is true only for a nonzero length with k not a multiple of 3.
      painter.mark(start, length, length > 0 && k % 3 != 0, describe);
    } else if (kind % 2 == 0) {
      painter.paintSelectable(start, length, kC1, describe);
    } else {
      painter.paint(start, length, kC2, describe);
    }
  }
}

TEST(StructureMapLookups, AgreeWithAScanOverRandomMaps) {
  std::mt19937_64 random(31);
  const struct {
    std::size_t count;
    std::uint64_t span;
    std::uint64_t input_end;
  } cases[] = {{0, 100, 100},     {1, 10, 10},       {5, 50, 40},
               {200, 1000, 1000}, {700, 5000, 3000}, {3000, 200, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Colormap colormap(KeptNames::All);
    colormap.setInputEnd(c.input_end);
    paintRandomly(colormap, random, c.count, c.span);
    colormap.resolve();
    const StructureMap map(colormap);
    // Queries reach 10 past the span, beyond every start.
    std::uniform_int_distribution<std::uint64_t> offset(0, c.span + 10);
    for (int q = 0; q < 120; ++q) {
      const std::uint64_t at = offset(random);
      ASSERT_EQ(map.innermost(at), scanInnermost(map, at)) << at;
      // Up to 63 bytes long, possibly empty.
      const std::uint64_t to = at + offset(random) % 64;
      ASSERT_EQ(map.meeting(at, to), scanMeeting(map, at, to)) << at << "-" << to;
      const auto [first, last] = map.startingIn(at, to);
      for (std::uint32_t n = 0; n < map.size(); ++n) {
        ASSERT_EQ(n >= first && n < last, map[n].offset >= at && map[n].offset < to);
      }
    }
    for (std::uint32_t n = 0; n < map.size(); ++n) {
      ASSERT_EQ(map.nextAtLevel(n), scanNext(map, n)) << n;
      ASSERT_EQ(map.previousAtLevel(n), scanPrevious(map, n)) << n;
      const std::vector<std::uint32_t> chain = map.chain(n);
      // Each link must be the parent of the one before.
      for (std::size_t k = 1; k < chain.size(); ++k) ASSERT_EQ(chain[k], map[chain[k - 1]].parent);
    }
    for (int k = 0; k < 13; ++k) {
      const std::string name = "n" + std::to_string(k);
      std::vector<std::uint32_t> scanned;
      for (std::uint32_t n = 0; n < map.size(); ++n) {
        if (map[n].name == name) scanned.push_back(n);
      }
      EXPECT_EQ(map.named(name), scanned) << name;
    }
  }
}

// A table of small maps whose answers are known by hand.
TEST(StructureMapLookups, InnermostAndNeighboursOfANestedMap) {
  Colormap colormap(KeptNames::All);
  colormap.setInputEnd(100);
  const Painter painter(colormap);
  painter.paint(0, 100, kC1, titled("file"));  // 0
  painter.paint(10, 30, kC2, titled("a"));     // 1
  painter.paint(12, 4, kC3, titled("a.x"));    // 2
  painter.paint(20, 5, kC3, titled("a.y"));    // 3
  painter.paint(50, 10, kC2, titled("b"));     // 4
  colormap.resolve();
  const StructureMap map(colormap);
  const struct {
    std::uint64_t offset;
    std::uint32_t innermost;
  } cases[] = {
      {0, 0}, {10, 1}, {13, 2}, {16, 1}, {24, 3}, {45, 0}, {55, 4}, {99, 0}, {100, kNoStructure}};
  for (const auto& c : cases) EXPECT_EQ(map.innermost(c.offset), c.innermost) << c.offset;
  EXPECT_EQ(map.nextAtLevel(1), 4u);
  EXPECT_EQ(map.previousAtLevel(4), 1u);
  EXPECT_EQ(map.nextAtLevel(2), 3u);
  // Structure 4 follows a.y but has parent 0, not 1.
  EXPECT_EQ(map.nextAtLevel(3), kNoStructure);
  EXPECT_EQ(map.chain(3), (std::vector<std::uint32_t>{3, 1, 0}));
}

}  // namespace
}  // namespace lumo
