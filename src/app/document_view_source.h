#pragma once

#include <optional>

#include "colormap/colormap.h"
#include "parsers/random_access.h"
#include "render/structure_map.h"
#include "viewer/view_source.h"

namespace lumo {

/// The viewer's reads of an input held whole and its colormap. The
/// structure under an offset comes from the map's lookup by offset; the
/// viewer's list of structures is a copy of the map's, and a colour lookup
/// behind the last one starts its sweep again.
class DocumentViewSource final : public ViewSource {
 public:
  /// `access` and `colormap` must outlive this.
  DocumentViewSource(const RandomAccess& access, const Colormap& colormap);

  std::uint64_t size() const override { return access_.size(); }
  std::size_t read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
  void slots(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
             std::uint8_t* out) override;
  std::vector<std::string> pathAt(std::uint64_t offset) override;
  OffsetWord offsetWord() const override { return word_; }
  std::span<const ViewStructure> structures() const override { return listed_; }
  std::optional<std::uint32_t> innermostAt(std::uint64_t offset) const override;
  std::vector<std::uint32_t> structuresNamed(std::string_view value) const override;

 private:
  const RandomAccess& access_;
  const Colormap& colormap_;
  std::optional<Colormap::Reader> reader_;
  StructureMap map_;
  std::vector<ViewStructure> listed_;
  OffsetWord word_;
};

}  // namespace lumo
