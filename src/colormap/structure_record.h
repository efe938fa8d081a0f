#pragma once

#include <cstdint>

#include "colormap/label.h"
#include "core/palette_slot.h"
#include "core/structure_number.h"

namespace lumo {

/// No text in the colormap's arena.
inline constexpr std::uint32_t kNoText = 0xffffffff;

/// What a structure record's flags say.
enum RecordFlag : std::uint8_t {
  kHasBytes = 1,      // it occupies bytes of the file (no: SHT_NOBITS, size 0)
  kPainted = 2,       // a paint stands for it
  kSelectable = 4,    // --section selects it by its select name
  kSelectIsName = 8,  // that select name is its name
};

/// One structure as the painter recorded it: fields, no text. Its label is
/// composed from them where it is printed. Names read from the input are
/// raw bytes in the colormap's arena.
struct StructureRecord {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // what it claims
  std::uint64_t index = kNoIndex;
  std::uint32_t name = kNoText;   // its name in the arena
  std::uint32_t extra = kNoText;  // its detail, then its select name unless kSelectIsName
  /// Set once the map is ordered: the nearest structure that holds it, and
  /// the structures before and after it with the same parent.
  std::uint32_t parent = kNoStructure;
  std::uint32_t previous = kNoStructure;
  std::uint32_t next = kNoStructure;
  std::uint16_t kind = 0;  // the colormap's interned kind
  PaletteSlot slot = kNormalAlt;
  std::uint8_t flags = 0;

  bool has(RecordFlag flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(StructureRecord) <= 48);

}  // namespace lumo
