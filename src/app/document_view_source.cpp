/*
 * Serves a viewer from an input held whole: bytes come from the positioned reads, colour slots
 * from a colormap reader, and structures from a StructureMap built from the same colormap. The
 * map, its copied list and the offset word are built once in the constructor, and later calls only
 * look them up.
 */
#include "app/document_view_source.h"

#include <algorithm>

#include "app/offset_word.h"

namespace lumo {
namespace {

// The viewer's copy of the map's list; a structure without bytes in the
// file ends where it starts.
std::vector<ViewStructure> viewStructures(const StructureMap& map) {
  std::vector<ViewStructure> listed;
  listed.reserve(map.size());
  for (std::uint32_t number = 0; number < map.size(); ++number) {
    const Structure s = map[number];
    // A structure with no bytes in the file gets an empty span at its offset, and one that is not
    // selectable gets an empty name.
    listed.push_back({s.parent, s.offset, s.in_file ? s.end() : s.offset,
                      std::string(map.label(number).view()),
                      s.selectable ? std::string(s.name) : std::string()});
  }
  return listed;
}

}  // namespace

// listed_ is built from map_, which works only because map_ is declared before listed_ in the
// class.
DocumentViewSource::DocumentViewSource(const RandomAccess& access, const Colormap& colormap)
    : access_(access),
      colormap_(colormap),
      map_(structureMap(colormap)),
      listed_(viewStructures(map_)),
      word_(offsetWordOf(access)) {}

std::optional<std::uint32_t> DocumentViewSource::innermostAt(std::uint64_t offset) const {
  const std::uint32_t innermost = map_.innermost(offset);
  // An offset outside every structure, such as one past the input, gives none instead of the
  // sentinel.
  if (innermost == kNoStructure) return std::nullopt;
  return innermost;
}

std::vector<std::uint32_t> DocumentViewSource::structuresNamed(std::string_view value) const {
  // Qualified so that the call reaches the free function and not this member of the same name.
  return lumo::structuresNamed(map_, colormap_, value);
}

std::size_t DocumentViewSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  return access_.readAt(offset, out, count);
}

void DocumentViewSource::slots(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                               std::uint8_t* out) {
  // The reader is made on the first call and kept for every later one.
  if (!reader_) reader_.emplace(colormap_);
  reader_->slots(offset, bytes, count, out);
}

// The innermost structure at the offset and its containers, outermost
// first.
std::vector<std::string> DocumentViewSource::pathAt(std::uint64_t offset) {
  std::vector<std::string> path;
  const std::uint32_t innermost = map_.innermost(offset);
  if (innermost == kNoStructure) return path;
  const std::vector<std::uint32_t> chain = map_.chain(innermost);
  for (const std::uint32_t number : chain) path.emplace_back(map_.label(number).view());
  // The chain runs from the innermost structure outwards, so reversing it puts the outermost
  // first.
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace lumo
