#include "app/document_view_source.h"

#include "app/offset_word.h"

namespace lumo {
namespace {

bool holds(const Structure& structure, std::uint64_t offset) {
  return structure.in_file && structure.offset <= offset && offset < structure.end();
}

// The viewer's copy of the map's list; a structure without bytes in the
// file ends where it starts.
std::vector<ViewStructure> viewStructures(const StructureMap& map) {
  std::vector<ViewStructure> listed;
  listed.reserve(map.structures.size());
  for (const Structure& s : map.structures) {
    listed.push_back({s.parent, s.offset, s.in_file ? s.end() : s.offset, s.label,
                      s.selectable ? std::string(s.name) : std::string()});
  }
  return listed;
}

}  // namespace

DocumentViewSource::DocumentViewSource(const RandomAccess& access, const Colormap& colormap)
    : access_(access),
      colormap_(colormap),
      map_(structureMap(colormap)),
      listed_(viewStructures(map_)),
      word_(offsetWordOf(access)) {}

std::vector<std::uint32_t> DocumentViewSource::structuresNamed(std::string_view value) const {
  return lumo::structuresNamed(map_, colormap_, value);
}

std::size_t DocumentViewSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  return access_.readAt(offset, out, count);
}

void DocumentViewSource::slots(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                               std::uint8_t* out) {
  if (!reader_) reader_.emplace(colormap_);
  reader_->slots(offset, bytes, count, out);
}

// The innermost structure that holds the offset is the last such one in
// the map's order (a container comes before what it holds); its parents
// hold the offset too.
std::vector<std::string> DocumentViewSource::pathAt(std::uint64_t offset) {
  std::vector<std::string> path;
  const Structure* innermost = nullptr;
  for (const Structure& structure : map_.structures) {
    if (structure.offset > offset) break;
    if (holds(structure, offset)) innermost = &structure;
  }
  for (const Structure* at = innermost; at != nullptr;
       at = at->parent == kNoParent ? nullptr : &map_.structures[at->parent]) {
    path.push_back(at->label);
  }
  return {path.rbegin(), path.rend()};
}

}  // namespace lumo
