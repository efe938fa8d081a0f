#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "screen/cell.h"
#include "screen/frame.h"

namespace lumo::screen {

/// Draws frames on a terminal, each as one string of bytes to write at
/// once. Only the cells that differ from the frame before are written,
/// with cursor moves between them; the whole screen after invalidate()
/// (something else drew on it) or a change of size. Every frame leaves the
/// style reset.
class FrameWriter {
 public:
  /// The bytes that turn the screen into `next`; empty when nothing changed.
  std::string render(const Frame& next);

  /// The next render() draws every cell.
  void invalidate() { drawn_ = false; }

 private:
  struct Position {
    std::uint16_t column;
    std::uint16_t row;
    friend constexpr bool operator==(const Position&, const Position&) = default;
  };
  void writeCell(const Frame& next, Position at, std::string& out);

  Frame previous_;
  bool drawn_ = false;
  std::optional<Position> cursor_;
  CellStyle style_{};
};

}  // namespace lumo::screen
