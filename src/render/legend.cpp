/*
 * Builds the legend that explains a dump window's colours. legendStructures walks the colormap's
 * paint runs that overlap the window, marks each labelled paint that owns a byte there, and counts
 * the labelled bytes to learn whether any byte belongs to no structure. writeLegend prints
 * "Legend:" and then either the two byte classes, for plain data, or the structure list of what
 * legendStructures found. The Colormap overload builds a map first, and legendText gathers the
 * output into a string.
 */
#include "render/legend.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "render/structure_list.h"
#include "render/style_escape.h"

namespace lumo {

std::vector<std::uint32_t> legendStructures(const Colormap& colormap, const StructureMap&,
                                            std::uint64_t start, std::uint64_t end, bool& unnamed) {
  std::vector<std::uint32_t> shown;
  unnamed = false;
  // An empty or reversed window names nothing and leaves `unnamed` false.
  if (end <= start) return shown;
  const PaintList& paints = colormap.paints();
  std::vector<bool> owns(paints.size(), false);
  std::uint64_t named = 0;
  RunSweep sweep = colormap.runs();
  // The loop ends at the first run that starts at or past `end`, so no later run is visited.
  for (std::optional<PaintRun> run = sweep.next(); run && run->start < end; run = sweep.next()) {
    if (run->end <= start || paints[run->paint].label == kNoLabel) continue;
    owns[run->paint] = true;
    // Only the part inside the window counts: a run [0x10, 0x30) in a window [0x20, 0x28) adds
    // 0x28 - 0x20 = 8.
    named += std::min(run->end, end) - std::max(run->start, start);
  }
  // For example, a 0x40-byte window with 0x30 labelled bytes sets `unnamed`, which adds the "no
  // structure" line.
  unnamed = named < end - start;
  // Walking by paint index lists a paint once, however many runs it has.
  for (std::uint32_t paint = 0; paint < owns.size(); ++paint) {
    if (owns[paint]) shown.push_back(paints[paint].label);
  }
  // Each labelled paint is one structure, numbered in map order.
  std::sort(shown.begin(), shown.end());
  return shown;
}

namespace {

// Plain data has no structures: its two byte classes explain the colors.
Status writeByteClasses(const Palette& palette, bool color, OutputBuffer& out) {
  const SlotEscapes escapes = slotEscapes(palette);
  for (const auto& [slot, name] :
       {std::pair{kNormal, "printable ASCII bytes"}, std::pair{kNormalAlt, "other bytes"}}) {
    std::string text = "  ";
    if (color) {
      const StyleEscape& escape = escapes[slot];
      text.append(escape.bytes.data(), escape.size);
      text += "####";
      text += kReset;
      text += ' ';
    }
    text += name;
    text += '\n';
    if (Status written = out.append(text); !written) return written;
  }
  return {};
}

}  // namespace

Status writeLegend(const Colormap& colormap, std::uint64_t start, std::uint64_t end,
                   const Palette& palette, bool color, OutputBuffer& out, bool uppercase) {
  // The map is built anew on each call.
  return writeLegend(StructureMap(colormap), start, end, palette, color, out, uppercase);
}

Status writeLegend(const StructureMap& map, std::uint64_t start, std::uint64_t end,
                   const Palette& palette, bool color, OutputBuffer& out, bool uppercase) {
  const Colormap& colormap = map.colormap();
  // Nothing shown, nothing to explain: no bare heading.
  if (end <= start) return {};
  // Plain data skips the run sweep and lists the two byte classes instead.
  if (colormap.byteClasses()) {
    if (Status written = out.append("Legend:\n"); !written) return written;
    return writeByteClasses(palette, color, out);
  }
  bool unnamed = false;
  const std::vector<std::uint32_t> shown = legendStructures(colormap, map, start, end, unnamed);
  if (Status written = out.append("Legend:\n"); !written) return written;
  // The legend keeps the list's 80 columns in any terminal.
  return writeStructureList(map, shown, palette, color, out, unnamed ? "no structure" : "",
                            stopsBefore(map, end), {.width = kListWidth, .uppercase = uppercase});
}

std::string legendText(const Colormap& colormap, std::uint64_t start, std::uint64_t end,
                       const Palette& palette, bool color) {
  StringSink sink;
  OutputBuffer out(sink);
  // A string sink fails only by bad_alloc, which is thrown.
  static_cast<void>(writeLegend(colormap, start, end, palette, color, out));
  static_cast<void>(out.flush());
  return sink.text;
}

}  // namespace lumo
