/*
 * Collects what parsers report about an input's bytes and later answers which palette slot each
 * byte offset is drawn with. Parsers report colored paints over byte ranges, labelled structure
 * records, named sections, walk stops and claims that run past the end of the input. Label text
 * lives in one arena as a length byte followed by at most kCapacity bytes, and label kinds are
 * interned in kinds_; records refer to both by index. When labels are not kept, consecutive table
 * entries can be folded into one strided paint through two open rows. resolve turns a claim past
 * the end into a stop and fills order_ with how the paints are ordered. slotAt and the Reader take
 * paints through runs(); a Reader expects rising offsets.
 */
#include "colormap/colormap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "colormap/alternating_slot.h"
#include "core/checked_add.h"

namespace lumo {
namespace {

// The end of a paint that reaches the top of the 64-bit range, either from fill or because start
// plus length overflowed.
constexpr std::uint64_t kEnd = std::numeric_limits<std::uint64_t>::max();

std::uint64_t endOf(std::uint64_t start, std::uint64_t length) {
  // Saturates instead of wrapping: a start of 2^64-16 with a length of 32 ends at kEnd, not at 16.
  return saturatingAdd(start, length);
}

// A label that is its kind alone.
const Label& kindOnly(std::string_view kind, Label& label) {
  // The caller owns label; the returned reference lives only as long as the caller's Label, and
  // the other fields keep whatever that Label holds.
  label.kind = kind;
  return label;
}

// More stretches of paints in order than this are sorted instead of merged.
constexpr std::size_t kMaxStretches = 64;

}  // namespace

PaletteSlot paintSlotAt(const Paint& paint, std::uint64_t offset) {
  // A stride of 0 is a plain paint with one slot. Otherwise the first head bytes of each stride
  // take head_slot, and the entry number picks the alternation. For start 100, stride 8, head 2
  // and offset 117: into is 17, 17 % 8 = 1 < 2 gives head_slot, and entry 17 / 8 = 2. The offset
  // must not lie before start, since into is unsigned.
  if (paint.stride == 0) return paint.slot;
  const std::uint64_t into = offset - paint.start;
  const PaletteSlot base = into % paint.stride < paint.head ? paint.head_slot : paint.slot;
  return alternatingSlot(base, into / paint.stride);
}

// The id is the arena offset of the length byte, so ids stay valid as the arena grows. The text is
// cut to kCapacity bytes.
std::uint32_t Colormap::addText(std::string_view text) {
  text = text.substr(0, LabelText::kCapacity);
  const auto id = static_cast<std::uint32_t>(arena_.size());
  arena_.push_back(static_cast<char>(text.size()));
  arena_.append(text);
  return id;
}

std::uint32_t Colormap::addName(std::string_view name) {
  if (name.empty()) return kNoText;
  // The stored name was cut to kCapacity, so the new name is cut the same way before comparing.
  // This lets consecutive records with the same name share one arena entry.
  if (last_name_ != kNoText && text(last_name_) == name.substr(0, LabelText::kCapacity)) {
    return last_name_;
  }
  last_name_ = addText(name);
  return last_name_;
}

std::string_view Colormap::text(std::uint32_t id) const {
  // kNoText, or an id past the arena, reads as empty text.
  if (id == kNoText || id >= arena_.size()) return {};
  const auto length = static_cast<std::uint8_t>(arena_[id]);
  return std::string_view(arena_).substr(id + 1, length);
}

std::uint16_t Colormap::internKind(const Label& label) {
  // Parsers paint many structures of one kind in a row: the last kinds first.
  const auto same = [&](const KindEntry& entry) {
    return entry.form == label.form && entry.kind == label.kind && entry.part == label.part &&
           entry.prefix == label.prefix;
  };
  // Looks at the last eight kinds, newest first, before the full search. With 20 kinds, k runs
  // from 19 down to 12.
  for (std::size_t k = kinds_.size(); k-- > 0 && k + 8 >= kinds_.size();) {
    if (same(kinds_[k])) return static_cast<std::uint16_t>(k);
  }
  const auto found = std::find_if(kinds_.begin(), kinds_.end(), same);
  if (found != kinds_.end()) return static_cast<std::uint16_t>(found - kinds_.begin());
  // Kinds are a parser's words (and a slice's prefix): a hostile input cannot
  // make many. Past the limit the last kind is reused rather than growing.
  if (kinds_.size() == 0xffff) return 0xfffe;
  kinds_.push_back(KindEntry{.prefix = std::string(label.prefix),
                             .kind = std::string(label.kind),
                             .part = std::string(label.part),
                             .form = label.form});
  return static_cast<std::uint16_t>(kinds_.size() - 1);
}

std::uint32_t Colormap::addRecord(const Label* label, std::uint64_t offset, std::uint64_t size,
                                  PaletteSlot slot, std::uint8_t flags) {
  // kNoLabel comes back for a null label, for a label when neither labels nor a selectable name
  // are kept, and for a label with nothing to show that is not selectable.
  if (label == nullptr) return kNoLabel;
  const bool selectable = !label->select.empty() && keepsNames();
  if (!keepsLabels() && !selectable) return kNoLabel;
  const bool empty = label->prefix.empty() && label->kind.empty() && label->index == kNoIndex &&
                     label->name.empty() && label->form == NameForm::Word && label->part.empty() &&
                     label->detail.empty();
  if (empty && !selectable) return kNoLabel;
  StructureRecord record{.offset = offset,
                         .size = size,
                         .index = label->index,
                         .name = addName(label->name),
                         .kind = internKind(*label),
                         .slot = slot,
                         .flags = flags};
  if (selectable) {
    record.flags |= kSelectable;
    // A select name equal to the record's name is not stored a second time.
    if (label->select == label->name) record.flags |= kSelectIsName;
  }
  if (!label->detail.empty() || (selectable && !record.has(kSelectIsName))) {
    // When the select name differs from the name, it is stored directly after the detail (possibly
    // empty) in the arena. selectName finds it by skipping the detail, so no other text may be
    // added between these two calls.
    record.extra = addText(label->detail);
    if (selectable && !record.has(kSelectIsName)) addText(label->select);
  }
  records_.push_back(record);
  return static_cast<std::uint32_t>(records_.size() - 1);
}

std::string_view Colormap::recordName(std::uint32_t id) const {
  return id < records_.size() ? text(records_[id].name) : std::string_view();
}

std::string_view Colormap::recordDetail(std::uint32_t id) const {
  return id < records_.size() ? text(records_[id].extra) : std::string_view();
}

std::string_view Colormap::selectName(std::uint32_t id) const {
  if (id >= records_.size() || !records_[id].has(kSelectable)) return {};
  const StructureRecord& record = records_[id];
  if (record.has(kSelectIsName)) return text(record.name);
  // Skips the detail's length byte and bytes to reach the select text stored next to it.
  return text(record.extra + 1 + static_cast<std::uint8_t>(arena_[record.extra]));
}

ComposedLabel Colormap::composedLabel(std::uint32_t id) const {
  if (id >= records_.size()) return {};
  const StructureRecord& record = records_[id];
  // The label is rebuilt from the interned kind and the arena texts; the select name is not part
  // of it.
  const KindEntry& kind = kinds_[record.kind];
  Label label;
  label.prefix = kind.prefix;
  label.kind = kind.kind;
  label.part = kind.part;
  label.form = kind.form;
  label.index = record.index;
  label.name = text(record.name);
  label.detail = text(record.extra);
  return composeLabel(label);
}

std::string Colormap::label(std::uint32_t id) const {
  return std::string(composedLabel(id).text.view());
}

std::string_view Colormap::labelKind(std::uint32_t id) const {
  return id < records_.size() ? std::string_view(kinds_[records_[id].kind].kind)
                              : std::string_view();
}

std::string_view Colormap::labelPrefix(std::uint32_t id) const {
  return id < records_.size() ? std::string_view(kinds_[records_[id].kind].prefix)
                              : std::string_view();
}

std::uint64_t Colormap::labelIndex(std::uint32_t id) const {
  return id < records_.size() ? records_[id].index : kNoIndex;
}

void Colormap::listSection(const Label* label, std::uint32_t id, std::uint64_t offset,
                           std::uint64_t size, bool has_bytes) {
  // Only labels with a select name become sections, and only while names are kept. In that case
  // addRecord has marked the record selectable, so id refers to a real record.
  if (label == nullptr || label->select.empty() || !keepsNames()) return;
  sections_.push_back(NamedSection{.offset = offset,
                                   .size = size,
                                   .name = addText(label->select),
                                   .record = id,
                                   .has_bytes = has_bytes});
}

void Colormap::alsoNamed(std::size_t section, std::string_view name) {
  // Copied by value before push_back, because growing sections_ can invalidate a reference into
  // it. The index must be valid, as operator[] does not check it.
  NamedSection named = sections_[section];
  named.name = addText(name);
  sections_.push_back(named);
}

void Colormap::mark(std::uint64_t offset, std::uint64_t size, bool has_bytes, const Label& label) {
  // Records a structure without pushing a paint. Its bytes still count toward a claim past the
  // end, and a select name still lists it as a section.
  const std::uint32_t id = addRecord(&label, offset, size, kNormalAlt,
                                     has_bytes ? std::uint8_t{kHasBytes} : std::uint8_t{0});
  if (id == kNoLabel) return;
  if (has_bytes) noteClaim(offset, size, id);
  listSection(&label, id, offset, size, has_bytes);
}

void Colormap::noteClaim(std::uint64_t start, std::uint64_t length, std::uint32_t label) {
  // A claim that ends within input_end_ is ignored. With input_end_ 100, a start of 90 with length
  // 10 fits, while length 11 is noted. The claim with the lowest start is kept, and the earlier
  // one wins a tie.
  if (label == kNoLabel || length == 0) return;
  if (start < input_end_ && length <= input_end_ - start) return;
  if (claim_.label != kNoLabel && claim_.offset <= start) return;
  claim_ = Claim{.offset = start, .length = length, .label = label};
}

void Colormap::push(const Paint& paint) {
  paints_.push_back(paint);
  // Every open row widens its window with the new paint, so that a later extension can tell
  // whether something painted after the row's last entry overlaps the next entry. SIZE_MAX marks a
  // row that is not open.
  for (OpenRow& row : rows_) {
    if (row.paint == SIZE_MAX || row.paint == paints_.size() - 1) continue;
    row.after_start = std::min(row.after_start, paint.start);
    row.after_end = std::max(row.after_end, paint.end);
  }
}

void Colormap::paint(std::uint64_t start, std::uint64_t length, PaletteSlot slot,
                     const Label* label) {
  // An unselectable structure without bytes is no structure at all.
  if (length == 0 && (label == nullptr || label->select.empty())) return;
  // What it claims, up to the end of the 64-bit range.
  const std::uint32_t id =
      addRecord(label, start, endOf(start, length) - start, slot,
                length > 0 ? static_cast<std::uint8_t>(kHasBytes | kPainted) : std::uint8_t{0});
  // A zero-length selectable structure is still listed, with has_bytes false, but gets no paint.
  listSection(label, id, start, length, length > 0);
  if (length == 0) return;
  noteClaim(start, length, id);
  push(Paint{.start = start, .end = endOf(start, length), .label = id, .slot = slot});
}

void Colormap::paint(std::uint64_t start, std::uint64_t length, PaletteSlot slot,
                     std::string_view label) {
  // With labels not kept, a text label is dropped entirely, so the paint gets no record.
  if (label.empty() || !keepsLabels()) return paint(start, length, slot, nullptr);
  Label text;
  paint(start, length, slot, &kindOnly(label, text));
}

void Colormap::paintEntry(std::uint64_t start, std::uint64_t length, PaletteSlot base,
                          std::uint64_t index, std::string_view label, EntryHead head) {
  if (!keepsLabels()) return paintEntry(start, length, base, index, nullptr, head, nullptr);
  Label text;
  Label head_text;
  paintEntry(start, length, base, index, label.empty() ? nullptr : &kindOnly(label, text), head,
             head.label.empty() ? nullptr : &kindOnly(head.label, head_text));
}

void Colormap::paintEntry(std::uint64_t start, std::uint64_t length, PaletteSlot base,
                          std::uint64_t index, const Label* label, EntryHead head,
                          const Label* head_label) {
  // A zero-length entry adds nothing, not even a record.
  if (length == 0) return;
  const std::optional<std::uint64_t> exact_end = checkedAdd(start, length);
  const std::uint64_t end = exact_end.value_or(kEnd);
  // An entry held at the end of the range is no stride of a row.
  const bool rowable = !keepsLabels() && exact_end && length <= 0xff && head.size < length;
  if (rowable) {
    for (OpenRow& row : rows_) {
      if (row.paint == SIZE_MAX) continue;
      Paint& last = paints_[row.paint];
      OpenRow& other = &row == &rows_[0] ? rows_[1] : rows_[0];
      // The row ends with the entry just before this one, and nothing
      // painted since touches this entry: extending the row paints the same.
      const bool disjoint = end <= row.after_start || start >= row.after_end;
      const bool sameTable = last.stride == length && last.slot == base && last.head == head.size &&
                             last.head_slot == head.base;
      // For example, a row with start 0 and stride 4 holding entries 0 to 2 ends at 12 and has
      // next 3. Entry 3 at 12 with length 4 extends it to 16 and sets next to 4.
      if (disjoint && sameTable && last.end == start && row.next == index) {
        last.end = end;
        ++row.next;
        // For the other row, this entry came after its last one.
        other.after_start = std::min(other.after_start, start);
        other.after_end = std::max(other.after_end, end);
        return;
      }
    }
  }
  // A row starts with an even entry, so its k-th entry alternates as k does.
  if (!rowable || index % 2 != 0) {
    // A labelled entry with a head is one structure: one paint of one
    // stride, whose head has its own slot.
    if (label != nullptr && keepsLabels() && head.size > 0 && exact_end && length <= 0xff &&
        head.size < length) {
      // The record takes the head's slot, while the paint's main slot colors the body of the
      // stride.
      const std::uint32_t id = addRecord(label, start, length, alternatingSlot(head.base, index),
                                         static_cast<std::uint8_t>(kHasBytes | kPainted));
      noteClaim(start, length, id);
      push(Paint{.start = start,
                 .end = end,
                 .label = id,
                 .slot = alternatingSlot(base, index),
                 .stride = static_cast<std::uint8_t>(length),
                 .head = head.size,
                 .head_slot = alternatingSlot(head.base, index)});
      return;
    }
    if (head.size > 0) {
      // Otherwise the head and the body become two separate paints, each with its own label. A
      // head longer than the entry is cut to the entry.
      paint(start, std::min<std::uint64_t>(head.size, length), alternatingSlot(head.base, index),
            head_label);
    }
    if (length > head.size) {
      paint(saturatingAdd(start, head.size), length - head.size, alternatingSlot(base, index),
            label);
    }
    return;
  }
  push(Paint{.start = start,
             .end = end,
             .slot = base,
             .stride = static_cast<std::uint8_t>(length),
             .head = head.size,
             .head_slot = head.base});
  // The new row replaces the older of the two open ones.
  OpenRow& replaced = rows_[0].paint == SIZE_MAX        ? rows_[0]
                      : rows_[1].paint == SIZE_MAX      ? rows_[1]
                      : rows_[0].paint < rows_[1].paint ? rows_[0]
                                                        : rows_[1];
  replaced = OpenRow{.paint = paints_.size() - 1, .next = index + 1};
}

void Colormap::addStop(std::uint64_t offset, const LabelText& reason) {
  // Stops are capped at kMaxStops. Resetting last_name_ makes the next name get its own arena
  // entry instead of sharing one from before this stop.
  if (!keepsLabels() || stops_.size() >= kMaxStops) return;
  stops_.push_back(WalkStop{.offset = offset, .reason = addText(reason.view())});
  last_name_ = kNoText;
}

void Colormap::fill(PaletteSlot slot) {
  // Everything painted before is hidden for good.
  paints_.clear();
  // The rows are closed because their paint indices would refer to the cleared paints.
  rows_[0] = rows_[1] = OpenRow{};
  paints_.push_back(Paint{.start = 0, .end = kEnd, .slot = slot});
}

void Colormap::useByteClasses() {
  // In this mode a byte's slot comes from its value alone, so the paints are dropped.
  byteClasses_ = true;
  paints_.clear();
  rows_[0] = rows_[1] = OpenRow{};
}

void Colormap::resolve() {
  // A claim past the end becomes the walk stop only when no stop was added before; its text names
  // the structure and the number of bytes it claims.
  if (stops_.empty() && claim_.label != kNoLabel) {
    addStop(claim_.offset, LabelText() << composedLabel(claim_.label).text.view() << " claims "
                                       << claim_.length << " bytes, past the end");
    claim_ = Claim{};
  }
  orderStructures();
  std::vector<std::uint32_t>& stretches = order_.stretches;
  std::vector<std::uint32_t>& byStart = order_.by_start;
  stretches.clear();
  byStart.clear();
  if (byteClasses_ || paints_.empty()) return;
  stretches.push_back(0);
  // A new stretch starts wherever a start falls below the one before it. Starts 0, 10, 5, 20 give
  // stretches beginning at 0 and 2, stored as 0, 2, 4 once the end is added. The scan stops as
  // soon as there are more than kMaxStretches stretches.
  for (std::size_t i = 1; i < paints_.size() && stretches.size() <= kMaxStretches; ++i) {
    if (paints_[i].start < paints_[i - 1].start) stretches.push_back(static_cast<std::uint32_t>(i));
  }
  if (stretches.size() <= kMaxStretches) {
    // The final entry is the end of the last stretch.
    stretches.push_back(static_cast<std::uint32_t>(paints_.size()));
    return;
  }
  // With too many stretches, all paint indices are sorted by start instead, and a tie goes to the
  // earlier paint.
  stretches.clear();
  byStart.resize(paints_.size());
  for (std::uint32_t i = 0; i < byStart.size(); ++i) byStart[i] = i;
  // Numbers are unique, so the order is total and needs no stable sort (and
  // no buffer of its own).
  std::sort(byStart.begin(), byStart.end(), [&](std::uint32_t a, std::uint32_t b) {
    return paints_[a].start != paints_[b].start ? paints_[a].start < paints_[b].start : a < b;
  });
}

PaletteSlot Colormap::slotAt(std::uint64_t offset, std::uint8_t byte) const {
  // Sweeps from scratch on every call, so repeated lookups cost a sweep each. The first run
  // covering the offset wins, and the loop stops at a run that starts after it; an uncovered byte
  // gets kNormalAlt.
  if (byteClasses_) return byteClassSlot(byte);
  RunSweep sweep = runs();
  for (std::optional<PaintRun> run = sweep.next(); run && run->start <= offset;
       run = sweep.next()) {
    if (offset < run->end) return paintSlotAt(paints_[run->paint], offset);
  }
  return kNormalAlt;
}

void Colormap::Reader::seek(std::uint64_t offset) {
  // Lines come in increasing offsets; anything else sweeps anew.
  if (offset < last_) {
    sweep_ = colormap_.runs();
    run_ = sweep_.next();
  }
  last_ = offset;
  while (run_ && run_->end <= offset) run_ = sweep_.next();
}

PaletteSlot Colormap::Reader::slotIn(std::uint64_t offset) const {
  // Looks only at the current run, so seek or the loop in slots must have reached the offset
  // first.
  return run_ && run_->start <= offset ? paintSlotAt(colormap_.paints_[run_->paint], offset)
                                       : kNormalAlt;
}

namespace {

// The class slots of `count` bytes; how many of them are printable.
std::size_t classSlots(const std::uint8_t* bytes, std::size_t count, std::uint8_t* out) {
  // Counts the bytes whose class slot is kNormal.
  std::size_t printable = 0;
  if (count == 16) {
    // A whole line in a local array, which the compiler vectorizes.
    std::array<std::uint8_t, 16> classes{};
    for (std::size_t i = 0; i < 16; ++i) classes[i] = byteClassSlot(bytes[i]);
    for (std::uint8_t slot : classes) printable += slot == kNormal;
    std::memcpy(out, classes.data(), classes.size());
    return printable;
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = byteClassSlot(bytes[i]);
    printable += out[i] == kNormal;
  }
  return printable;
}

}  // namespace

std::optional<PaletteSlot> Colormap::Reader::lineSlots(std::uint64_t offset,
                                                       const std::uint8_t* bytes, std::size_t count,
                                                       std::uint8_t* out) {
  // An empty line fills nothing and has no shared slot. A returned slot means every byte of out
  // holds it; nullopt means out holds a slot for each byte.
  if (count == 0) return std::nullopt;
  if (colormap_.byteClasses_) {
    const std::size_t printable = classSlots(bytes, count, out);
    // All printable gives kNormal, and none printable gives kNormalAlt.
    if (printable == count) return kNormal;
    if (printable == 0) return kNormalAlt;
    return std::nullopt;
  }
  seek(offset);
  // The offset of the line's last byte; count is at least 1 here, so it cannot underflow.
  const std::uint64_t last = offset + (count - 1);
  std::optional<PaletteSlot> shared;
  // The line lies before the next run or after all runs.
  if (!run_ || run_->start > last) {
    shared = kNormalAlt;  // a gap between runs
  } else if (run_->start <= offset && last < run_->end) {
    if (const Paint& paint = colormap_.paints_[run_->paint]; paint.stride == 0) {
      shared = paint.slot;
    }
  }
  if (!shared) {
    // Mixed lines get one slot per byte.
    slots(offset, bytes, count, out);
    return std::nullopt;
  }
  // A whole line in one fixed-size store instead of a call to memset.
  if (count == 16) {
    std::memset(out, *shared, 16);
  } else {
    std::memset(out, *shared, count);
  }
  return shared;
}

// Gives every byte its own slot. In byte-class mode the run position is left untouched.
void Colormap::Reader::slots(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                             std::uint8_t* out) {
  if (colormap_.byteClasses_) {
    classSlots(bytes, count, out);
    return;
  }
  if (count == 0) return;
  seek(offset);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i;
    while (run_ && run_->end <= at) run_ = sweep_.next();
    out[i] = slotIn(at);
  }
  // Setting last_ to the line's last byte lets the next line's seek continue from here instead of
  // starting a new sweep.
  last_ = offset + (count - 1);
}

}  // namespace lumo
