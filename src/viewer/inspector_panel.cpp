#include "viewer/inspector_panel.h"

#include <array>

#include "viewer/inspector.h"

namespace lumo {
namespace {

constexpr std::uint16_t kNameColumn = 0;
constexpr std::uint16_t kLittleColumn = 8;
// The longest reading, an f64 such as -2.2250738585072014e-308, takes 24
// columns, and two more part it from the next.
constexpr std::uint16_t kBigColumn = kLittleColumn + 26;

}  // namespace

void drawInspectorPanel(const ViewState& state, ViewSource& source, std::uint16_t row,
                        screen::Frame& frame) {
  std::array<std::uint8_t, kInspectorBytes> bytes{};
  const std::size_t got = source.read(state.cursor, bytes.data(), bytes.size());
  const std::vector<InspectorRow> readings = inspect(ByteSpan(bytes.data(), got));
  screen::CellStyle name_style;
  name_style.text.bold = true;
  for (std::size_t i = 0; i < readings.size() && i < state.layout.inspector_rows; ++i) {
    const auto at = static_cast<std::uint16_t>(row + i);
    frame.text(kNameColumn, at, readings[i].name, name_style);
    frame.text(kLittleColumn, at, readings[i].little, {});
    frame.text(kBigColumn, at, readings[i].big, {});
  }
}

}  // namespace lumo
