#include "app/document_view_source.h"

#include <algorithm>

#include "app/offset_word.h"

namespace lumo {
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

// The innermost structure at the offset and its containers, outermost
// first.
std::vector<std::string> DocumentViewSource::pathAt(std::uint64_t offset) {
  std::vector<std::string> path;
  const std::uint32_t innermost = map_.innermost(offset);
  if (innermost == kNoStructure) return path;
  const std::vector<std::uint32_t> chain = map_.chain(innermost);
  for (const std::uint32_t number : chain) path.emplace_back(map_.label(number).view());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace lumo
