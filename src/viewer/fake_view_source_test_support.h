/*
 * Serves a byte vector as a ViewSource for viewer tests, counting each call to read in `reads` and
 * giving every byte the one slot value passed in. The constructor turns the FakeStructure list
 * into ViewStructures once, linking each to a parent, and structures() returns that list. pathAt
 * scans the FakeStructure list in order. Structures must be listed outermost first for parents and
 * paths to nest. countingBytes builds contents whose byte at each offset is that offset mod 256.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/view_source.h"

namespace lumo {

/// A structure of a FakeViewSource: [offset, offset + size), its label and
/// the name `s` takes.
struct FakeStructure {
  FakeStructure(std::uint64_t at, std::uint64_t bytes, std::string shown, std::string named = {})
      : offset(at), size(bytes), label(std::move(shown)), name(std::move(named)) {}
  std::uint64_t offset;
  std::uint64_t size;
  std::string label;
  std::string name;
};

/// Bytes in memory, each painted `slot`, with structures listed outermost
/// first.
class FakeViewSource final : public ViewSource {
 public:
  explicit FakeViewSource(std::vector<std::uint8_t> bytes,
                          std::vector<FakeStructure> structures = {}, std::uint8_t slot = 0)
      : bytes_(std::move(bytes)), structures_(std::move(structures)), slot_(slot) {
    // The parent is the nearest structure before that holds it, as in the
    // document's map.
    for (const FakeStructure& s : structures_) {
      ViewStructure view{kNoStructure, s.offset, s.offset + s.size, s.label, s.name};
      // Scans the earlier entries from the newest back, so the innermost one that encloses this
      // structure is found first; one with no container keeps kNoStructure. Example: with [0,64)
      // then [8,16) listed, adding [10,12) checks [8,16) first and takes parent 1.
      for (std::size_t p = listed_.size(); p-- > 0;) {
        if (listed_[p].offset <= view.offset && view.end <= listed_[p].end) {
          view.parent = static_cast<std::uint32_t>(p);
          break;
        }
      }
      listed_.push_back(std::move(view));
    }
  }

  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    ++reads;
    // An offset at or past the end returns 0 here, before the subtraction below could underflow.
    if (offset >= bytes_.size()) return 0;
    // Clamps to what is left: with 64 bytes, offset 60 and count 8 copy 4.
    const std::size_t got = std::min<std::size_t>(count, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, got);
    return got;
  }
  void slots(std::uint64_t, const std::uint8_t*, std::size_t count, std::uint8_t* out) override {
    std::fill(out, out + count, slot_);
  }
  std::vector<std::string> pathAt(std::uint64_t offset) override {
    std::vector<std::string> path;
    for (const FakeStructure& s : structures_) {
      // Tests offset - s.offset < s.size rather than offset < s.offset + s.size, so the sum cannot
      // wrap; labels come out in list order.
      if (offset >= s.offset && offset - s.offset < s.size) path.push_back(s.label);
    }
    return path;
  }

  OffsetWord offsetWord() const override { return word; }
  std::span<const ViewStructure> structures() const override { return listed_; }

  int reads = 0;
  // Left zero-initialized unless a test sets it before reading offsetWord().
  OffsetWord word{};

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<FakeStructure> structures_;
  std::vector<ViewStructure> listed_;
  std::uint8_t slot_;
};

/// The bytes 0, 1, 2, ... `count` - 1 (mod 256).
inline std::vector<std::uint8_t> countingBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // The cast keeps the low 8 bits, so byte 256 is 0 again.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

}  // namespace lumo
