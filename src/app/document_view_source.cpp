#include "app/document_view_source.h"

#include "app/offset_word.h"

namespace lumo {
namespace {

bool holds(const Structure& structure, std::uint64_t offset) {
  return structure.in_file && structure.offset <= offset && offset < structure.end();
}

}  // namespace

DocumentViewSource::DocumentViewSource(const RandomAccess& access, const Colormap& colormap)
    : access_(access),
      colormap_(colormap),
      map_(structureMap(colormap)),
      word_(offsetWordOf(access)) {}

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
