#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colormap/colormap.h"

namespace lumo {

/// No parent: the "none" value of Structure::parent.
inline constexpr std::uint32_t kNoParent = kNoStructure;

/// One structure of the input, as `--list` shows it and `--section N`
/// selects it: a view of its record, made when it is asked for. Text fields
/// are raw bytes from the parser and live as long as the colormap; whoever
/// prints them escapes them. Its label is composed by StructureMap::label().
struct Structure {
  std::uint32_t index{};    // its place in the map: the number --section takes
  std::string_view kind{};  // "section", "program header", "ELF header"...
  std::string_view name{};  // the name --section takes; empty when it has none
  /// Its number in its table ("section 14"); none in a nested file's table.
  std::uint64_t entry = kNoIndex;
  std::uint64_t offset{};
  std::uint64_t size{};              // what it claims, up to the end of the 64-bit range
  std::uint32_t parent = kNoParent;  // the nearest structure that contains it
  bool selectable = false;           // whether --section may select it by name
  bool in_file = true;               // false: it occupies no byte of the file (NOBITS)
  bool painted = false;              // whether a paint stands for it
  PaletteSlot slot = kNormalAlt;     // the slot of its first byte
  /// How many of its bytes the input holds: all of `size`, unless it claims
  /// bytes past the input's end (0 when it has none in the file).
  std::uint64_t present{};

  /// The end of its bytes in the input (exclusive): clipped at the input's
  /// end; the offset when it has none there.
  std::uint64_t end() const { return offset + present; }
  /// Whether the input holds all that it claims.
  bool whole() const { return !in_file || present == size; }
};

/// Where the format's walk stopped early, and why (raw, as recorded; it
/// lives as long as the colormap).
struct MapStop {
  std::uint64_t offset{};
  std::string_view reason{};
};

/// Every structure of a resolved colormap that keeps names, numbered in
/// order of offset, a container before what it contains, and the walk's
/// stops in order of offset. Each structure is clipped at the colormap's
/// input end. Built once; every query but meeting() takes O(log n).
///
/// parent: the nearest structure before it in the map whose range holds its
/// range (a structure without bytes lies in one that holds its offset past
/// its first byte).
class StructureMap {
 public:
  StructureMap() = default;
  /// The map of `colormap`, which must outlive it and stay unchanged.
  explicit StructureMap(const Colormap& colormap);

  const Colormap& colormap() const { return *colormap_; }
  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Structure operator[](std::uint32_t number) const;
  /// The label of structure `number`: "section 15 .text".
  LabelText label(std::uint32_t number) const;
  const std::vector<MapStop>& stops() const { return stops_; }
  /// The structure that sections()[s] of the colormap selects.
  std::uint32_t ofSection(std::size_t s) const;

  /// The innermost structure with a byte at `offset`: the last in the map
  /// whose bytes hold it; kNoStructure when none does.
  std::uint32_t innermost(std::uint64_t offset) const;
  /// `number` and its containers, innermost first.
  std::vector<std::uint32_t> chain(std::uint32_t number) const;
  /// The numbers [first, last) of the structures that start in [start, end).
  std::pair<std::uint32_t, std::uint32_t> startingIn(std::uint64_t start, std::uint64_t end) const;
  /// The structures that meet [start, end), in map order: those with a byte
  /// in it, and those without bytes whose offset lies in it.
  std::vector<std::uint32_t> meeting(std::uint64_t start, std::uint64_t end) const;
  /// The structure after and before `number` with the same parent.
  std::uint32_t nextAtLevel(std::uint32_t number) const;
  std::uint32_t previousAtLevel(std::uint32_t number) const;
  /// The structure numbered by `value` (digits), or by one of its names
  /// (several when the name is ambiguous), sorted; empty when none fits.
  std::vector<std::uint32_t> named(std::string_view value) const;

 private:
  std::uint64_t endOf(std::uint32_t number) const;
  // The last block at or before `block` that holds an end past `offset`.
  std::optional<std::uint32_t> lastBlockReaching(std::uint32_t block, std::uint64_t offset) const;

  const Colormap* colormap_ = nullptr;
  std::uint32_t count_ = 0;
  std::vector<MapStop> stops_;
  // Section numbers by name, for lookups by name.
  std::vector<std::uint32_t> by_name_;
  // The largest end in each block of structures, as a tree of maxima: the
  // leaves from leaves_ on.
  std::vector<std::uint64_t> reach_;
  std::uint32_t leaves_ = 0;
};

/// The map of a resolved colormap (for checks and callers without a document).
inline StructureMap structureMap(const Colormap& colormap) { return StructureMap(colormap); }

/// A structure with its label, for checks.
struct LabelledStructure : Structure {
  std::string label;
};

/// Every structure of `map` with its label, for checks.
std::vector<LabelledStructure> labelledStructures(const StructureMap& map);

/// Whether `--section` reads `value` as a structure's number: digits only.
bool isStructureNumber(std::string_view value);

/// The numbers of the structures that `--section` means by `value`: the
/// structure numbered `value` when it is all digits, else every structure
/// that a section of that name stands for (several when the name is
/// ambiguous). Empty when none fits.
inline std::vector<std::uint32_t> structuresNamed(const StructureMap& map, const Colormap&,
                                                  std::string_view value) {
  return map.named(value);
}

}  // namespace lumo
