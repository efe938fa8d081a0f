#include "render/structure_list.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/printable_name.h"
#include "render/number_text.h"
#include "render/style_escape.h"

namespace lumo {
namespace {

// Deeper nesting than this is drawn at this depth, so that a hostile chain
// of containers cannot push the labels off the line.
constexpr std::size_t kDeepest = 8;
// A label keeps at least this many columns, however wide the numbers are.
constexpr std::size_t kNarrowestLabel = 16;
// Shorter runs of table entries are listed one by one.
constexpr std::size_t kShortestRun = 3;

// The number in a table entry's label: the word after its kind.
std::optional<std::uint64_t> entryNumber(const Structure& structure) {
  if (structure.kind.empty() || structure.entry == kNoIndex) return std::nullopt;
  return structure.entry;
}

// Whether `next` continues a run of table entries that `last` ends.
bool continuesRun(const Structure& last, const Structure& next) {
  if (last.selectable || next.selectable || !last.in_file || !next.in_file) return false;
  // An entry cut short by the end of the input is listed apart.
  if (!last.whole() || !next.whole()) return false;
  if (last.parent != next.parent || last.kind != next.kind || last.size != next.size) return false;
  if (next.offset != last.end()) return false;
  const std::optional<std::uint64_t> a = entryNumber(last);
  const std::optional<std::uint64_t> b = entryNumber(next);
  return a && b && *a != UINT64_MAX && *b == *a + 1;
}

struct ListLine {
  std::string number;
  std::string range;
  std::string size;
  std::size_t depth = 0;
  std::string label;  // escaped
  PaletteSlot slot = kNormalAlt;
  // The label follows the range at once: a stop's reason is a sentence
  // that needs the room more than the columns.
  bool after_range = false;
};

ListLine singleLine(const StructureMap& map, const Structure& structure, std::size_t depth,
                    bool uppercase) {
  return {.number = decimalText(structure.index),
          .range = rangeText(structure.offset, structure.end(), uppercase),
          .size = byteCountText(structure.end() - structure.offset),
          .depth = depth,
          .label = escapedName(map.label(structure.index).view()),
          .slot = structure.slot};
}

ListLine stopLine(const MapStop& stop, bool uppercase) {
  return {.number = {},
          .range = hexText(stop.offset, uppercase),
          .size = {},
          .depth = 0,
          .label = "walk stopped: " + escapedName(stop.reason),
          .slot = kNormalAlt,
          .after_range = true};
}

ListLine runLine(const Structure& first, const Structure& last, std::size_t depth, bool uppercase) {
  return {.number = decimalText(first.index) + "-" + decimalText(last.index),
          .range = rangeText(first.offset, last.end(), uppercase),
          .size = byteCountText(last.end() - first.offset),
          .depth = depth,
          .label = runLabel(first, last),
          .slot = first.slot};
}

// The number of shown containers of `structure`, near or far (a legend
// leaves out a segment that its sections cover wholly, not the segment
// around that). `shown` is in map order, so a container is found by search.
std::size_t shownDepth(const StructureMap& map, const std::vector<std::uint32_t>& shown,
                       const Structure& structure) {
  std::size_t depth = 0;
  for (std::uint32_t n = structure.parent; n != kNoParent && depth < kDeepest; n = map[n].parent) {
    depth += std::binary_search(shown.begin(), shown.end(), n) ? std::size_t{1} : std::size_t{0};
  }
  return depth;
}

std::vector<ListLine> listLines(const StructureMap& map, const std::vector<std::uint32_t>& shown,
                                bool uppercase) {
  std::vector<ListLine> lines;
  for (std::size_t i = 0; i < shown.size();) {
    const Structure first = map[shown[i]];
    const std::size_t next = i + entriesOnOneLine(map, shown, i);
    const std::size_t drawn = std::min(shownDepth(map, shown, first), kDeepest);
    if (next - i > 1) {
      lines.push_back(runLine(first, map[shown[next - 1]], drawn, uppercase));
    } else {
      lines.push_back(singleLine(map, first, drawn, uppercase));
    }
    i = next;
  }
  return lines;
}

// The width of the count in a size "{count} bytes".
std::size_t countWidth(std::string_view size) { return std::min(size.find(' '), size.size()); }

// The length of the escape or byte that starts at `at`.
std::size_t unitAt(std::string_view text, std::size_t at) {
  return text.substr(at).starts_with("\\x") && text.size() - at >= 4 ? 4 : 1;
}

}  // namespace

std::size_t listWidth(std::optional<std::size_t> columns) {
  if (!columns) return kNoWidthLimit;
  return *columns == 0 ? kListWidth : *columns;
}

std::string rangeText(std::uint64_t start, std::uint64_t end, bool uppercase) {
  return end > start ? hexText(start, uppercase) + "-" + hexText(end - 1, uppercase)
                     : hexText(start, uppercase);
}

std::string byteCountText(std::uint64_t count) {
  return decimalText(count) + (count == 1 ? " byte" : " bytes");
}

std::size_t entriesOnOneLine(const StructureMap& map, const std::vector<std::uint32_t>& shown,
                             std::size_t at) {
  std::size_t next = at + 1;
  while (next < shown.size() && continuesRun(map[shown[next - 1]], map[shown[next]])) {
    ++next;
  }
  return next - at >= kShortestRun ? next - at : 1;
}

std::string runLabel(const Structure& first, const Structure& last) {
  return escapedName(first.kind) + "s " + decimalText(*entryNumber(first)) + "-" +
         decimalText(*entryNumber(last)) + ", " + byteCountText(first.size) + " each";
}

std::vector<MapStop> stopsBefore(const StructureMap& map, std::uint64_t end) {
  std::vector<MapStop> shown;
  for (const MapStop& stop : map.stops()) {
    if (stop.offset < end) shown.push_back(stop);
  }
  return shown;
}

std::vector<std::uint32_t> structuresMeeting(const StructureMap& map, std::uint64_t start,
                                             std::uint64_t end) {
  return map.meeting(start, end);
}

std::string cutInMiddle(std::string_view text, std::size_t width) {
  constexpr std::string_view kCut = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= kCut.size()) return std::string(kCut.substr(0, width));
  const std::size_t keep = width - kCut.size();
  // The head takes whole units up to half the room, the tail the rest.
  std::size_t head = 0;
  while (head < text.size() && head + unitAt(text, head) <= (keep + 1) / 2) {
    head += unitAt(text, head);
  }
  const std::size_t tail_room = keep - head;
  // Units are found from the front: walk the tail start forward past
  // everything that does not fit.
  std::size_t at = head;
  while (at < text.size() && text.size() - at > tail_room) at += unitAt(text, at);
  const std::size_t tail = at;
  return std::string(text.substr(0, head)) + std::string(kCut) + std::string(text.substr(tail));
}

Status writeStructureList(const StructureMap& map, const std::vector<std::uint32_t>& shown,
                          const Palette& palette, bool color, OutputBuffer& out,
                          std::string_view note, const std::vector<MapStop>& stops,
                          const ListLayout& layout) {
  std::vector<ListLine> lines = listLines(map, shown, layout.uppercase);
  for (const MapStop& stop : stops) lines.push_back(stopLine(stop, layout.uppercase));
  std::size_t numbers = 0;
  std::size_t ranges = 0;
  // A size is a count, right-aligned, and its unit, left-aligned: "1 byte"
  // under "16 bytes" keeps the label column in place.
  std::size_t counts = 0;
  std::size_t units = 0;
  for (const ListLine& line : lines) {
    numbers = std::max(numbers, line.number.size());
    ranges = std::max(ranges, line.range.size());
    counts = std::max(counts, countWidth(line.size));
    units = std::max(units, line.size.size() - countWidth(line.size));
  }
  const std::size_t sizes = counts + units;
  const std::size_t prefix = numbers + 2 + ranges + 2 + sizes + 2;
  const SlotEscapes escapes = slotEscapes(palette);
  std::string text;
  for (const ListLine& line : lines) {
    text.assign(numbers - line.number.size(), ' ');
    text += line.number;
    text += "  ";
    text += line.range;
    std::size_t used = numbers + 2 + line.range.size() + 2;
    if (line.after_range) {
      text += "  ";
    } else {
      const std::size_t count = countWidth(line.size);
      text.append(ranges - line.range.size() + 2 + counts - count, ' ');
      text += line.size;
      text.append(units - (line.size.size() - count) + 2, ' ');
      const std::size_t indent = 2 * line.depth;
      text.append(indent, ' ');
      used = prefix + indent;
    }
    const std::size_t room =
        used + kNarrowestLabel < layout.width ? layout.width - used : kNarrowestLabel;
    const std::string label = cutInMiddle(line.label, room);
    if (color) {
      const StyleEscape& escape = escapes[line.slot];
      text.append(escape.bytes.data(), escape.size);
      text += label;
      text += kReset;
    } else {
      text += label;
    }
    text += '\n';
    if (Status written = out.append(text); !written) return written;
  }
  if (note.empty()) return {};
  text.assign(lines.empty() ? 2 : prefix, ' ');
  if (color) {
    const StyleEscape& escape = escapes[kNormalAlt];
    text.append(escape.bytes.data(), escape.size);
    text += note;
    text += kReset;
  } else {
    text += note;
  }
  text += '\n';
  return out.append(text);
}

std::string jsonText(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const NameUnit unit = nameUnitAt(bytes, at);
    if (unit.shown) {
      if (bytes[at] == '"' || bytes[at] == '\\') text += '\\';
      text.append(bytes.substr(at, unit.length));
    } else {
      // Every code point that is not shown lies below U+10000; a byte
      // outside valid UTF-8 is written as the code point of its value.
      text += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(unit.code_point >> shift) & 0xf];
    }
    at += unit.length;
  }
  return text;
}

Status writeStructureJson(const StructureMap& map, const std::vector<std::uint32_t>& shown,
                          OutputBuffer& out) {
  if (shown.empty()) return out.append("[]\n");
  std::string text = "[\n";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Structure structure = map[shown[i]];
    text += R"(  {"index": )" + decimalText(structure.index);
    text += R"(, "kind": ")" + jsonText(structure.kind);
    text += structure.name.empty() ? std::string(R"(", "name": null)")
                                   : R"(", "name": ")" + jsonText(structure.name) + "\"";
    text += R"(, "label": ")" + jsonText(map.label(structure.index).view());
    text += R"(", "offset": )" + decimalText(structure.offset);
    text += R"(, "size": )" + decimalText(structure.size);
    text += R"(, "parent": )" +
            (structure.parent == kNoParent ? std::string("null") : decimalText(structure.parent));
    text += R"(, "selectable": )" + std::string(structure.selectable ? "true" : "false");
    text += R"(, "in_file": )" + std::string(structure.present > 0 ? "true" : "false");
    text += R"(, "present": )" + decimalText(structure.present);
    text += R"(, "slot": ")" +
            std::string(kSlotNames[structure.slot < kSlotCount ? structure.slot : kNormalAlt]) +
            "\"}";
    text += i + 1 < shown.size() ? ",\n" : "\n]\n";
    if (text.size() > 4096 || i + 1 == shown.size()) {
      if (Status written = out.append(text); !written) return written;
      text.clear();
    }
  }
  return {};
}

}  // namespace lumo
