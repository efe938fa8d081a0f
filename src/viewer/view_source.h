#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/structure_number.h"

namespace lumo {

/// How an input writes an offset into itself, as the word that `f`
/// follows: its byte order and its width.
struct OffsetWord {
  bool big_endian = false;
  std::uint8_t bytes = 4;  // 4 or 8
  friend constexpr bool operator==(const OffsetWord&, const OffsetWord&) = default;
};

/// One structure of the input as `--list` numbers it: its number is its
/// place in ViewSource::structures(), which lists them by offset, a
/// container before what it holds.
struct ViewStructure {
  std::uint32_t parent = kNoStructure;  // the nearest structure that holds it
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // exclusive, clipped at the input's end; the offset when it has no bytes
  std::string label;      // raw, as the format recorded it
  std::string name;       // the name `s` takes; empty when it has none

  bool empty() const { return end <= offset; }
};

/// What the viewer reads of a document: its bytes, their palette slots and
/// the structures around an offset. The viewer asks only for what a frame
/// shows, so an implementation with indexed lookups keeps big inputs fast.
class ViewSource {
 public:
  virtual ~ViewSource() = default;

  /// The input's size in bytes.
  virtual std::uint64_t size() const = 0;

  /// Copies up to `count` bytes from `offset` into `out`; returns how many,
  /// fewer at the end of the input or where reading fails.
  virtual std::size_t read(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;

  /// The palette slots of the `count` bytes at `offset`, whose values are
  /// `bytes`, into `out`.
  virtual void slots(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                     std::uint8_t* out) = 0;

  /// The labels of the structures that hold the byte at `offset`, outermost
  /// first, raw as the format recorded them (the caller escapes them).
  virtual std::vector<std::string> pathAt(std::uint64_t offset) = 0;

  /// The word the input's format uses for offsets where it knows one;
  /// else a little-endian u32.
  virtual OffsetWord offsetWord() const { return {}; }

  /// Every structure, numbered as `--list` numbers them; none by default.
  virtual std::span<const ViewStructure> structures() const { return {}; }

  // The lookups below walk structures() by default; a source with an
  // index by offset answers them faster behind the same calls.

  /// The number of the innermost structure that holds the byte at `offset`.
  virtual std::optional<std::uint32_t> innermostAt(std::uint64_t offset) const;

  /// The number of the first structure with bytes whose parent is `parent`
  /// and which starts after `from` (`forward`), or of the last one that
  /// starts before it.
  virtual std::optional<std::uint32_t> siblingStart(std::uint32_t parent, std::uint64_t from,
                                                    bool forward) const;

  /// The numbers of the structures `value` means, as `--section` reads
  /// it: the one numbered so when it is all digits, else every one named
  /// `value` (several when the name is ambiguous).
  virtual std::vector<std::uint32_t> structuresNamed(std::string_view value) const;
};

}  // namespace lumo
