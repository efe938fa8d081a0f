#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {

/// How an input writes an offset into itself, as the word that `f`
/// follows: its byte order and its width.
struct OffsetWord {
  bool big_endian = false;
  std::uint8_t bytes = 4;  // 4 or 8
  friend constexpr bool operator==(const OffsetWord&, const OffsetWord&) = default;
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
};

}  // namespace lumo
