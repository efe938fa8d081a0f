/*
 * Indexes a resolved colormap's structure records for lookups by offset, range, name and number,
 * reading the records through colormap_, so the colormap must outlive the map unchanged. The
 * constructor copies and sorts the walk's stops, sorts section indices by name, and builds reach_,
 * a tree of the largest ends over blocks of 64 records. innermost() and meeting() binary-search
 * the records, which are ordered by offset. They use reach_ to skip blocks whose structures all
 * end at or before the offset asked about.
 */
#include "render/structure_map.h"

#include <algorithm>
#include <charconv>

namespace lumo {
namespace {

// Structures per block of the tree of ends: a lookup scans at most two.
constexpr std::uint32_t kBlock = 64;

// Bytes of the record inside the input: 0 without kHasBytes or when it starts at or past
// input_end, else its size clipped there. With input_end 100, offset 16 and size UINT64_MAX it
// gives 84; the subtraction cannot wrap because offset is below input_end.
std::uint64_t presentOf(const StructureRecord& record, std::uint64_t input_end) {
  if (!record.has(kHasBytes) || record.offset >= input_end) return 0;
  return std::min(record.size, input_end - record.offset);
}

}  // namespace

StructureMap::StructureMap(const Colormap& colormap)
    : colormap_(&colormap), count_(static_cast<std::uint32_t>(colormap.records().size())) {
  for (const WalkStop& stop : colormap.stops()) {
    stops_.push_back({.offset = stop.offset, .reason = colormap.text(stop.reason)});
  }
  // Stable, so stops at one offset keep the order the colormap recorded them in.
  std::stable_sort(stops_.begin(), stops_.end(),
                   [](const MapStop& a, const MapStop& b) { return a.offset < b.offset; });
  const std::vector<NamedSection>& sections = colormap.sections();
  by_name_.resize(sections.size());
  for (std::uint32_t s = 0; s < by_name_.size(); ++s) by_name_[s] = s;
  // Stable, so sections sharing a name stay in section order as one run that named() reaches with
  // lower_bound.
  std::stable_sort(by_name_.begin(), by_name_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return colormap.text(sections[a].name) < colormap.text(sections[b].name);
  });
  // Leaves are rounded up to a power of two so the tree is complete. For example, 200 structures
  // make 4 blocks and 4 leaves at reach_[4..7]. With 0 structures there is still one leaf, and
  // reach_ has 2 slots.
  const std::uint32_t blocks = (count_ + kBlock - 1) / kBlock;
  leaves_ = 1;
  while (leaves_ < blocks) leaves_ *= 2;
  reach_.assign(2 * std::size_t{leaves_}, 0);
  for (std::uint32_t n = 0; n < count_; ++n) {
    std::uint64_t& leaf = reach_[leaves_ + n / kBlock];
    leaf = std::max(leaf, endOf(n));
  }
  // Filled from the last inner node down, so both children of node i, 2i and 2i+1, are set before
  // it; reach_[0] stays unused.
  for (std::uint32_t i = leaves_; i-- > 1;) reach_[i] = std::max(reach_[2 * i], reach_[2 * i + 1]);
}

// For a structure without bytes this equals its offset, so innermost() never returns it.
std::uint64_t StructureMap::endOf(std::uint32_t number) const {
  const StructureRecord& record = colormap_->records()[number];
  return record.offset + presentOf(record, colormap_->inputEnd());
}

Structure StructureMap::operator[](std::uint32_t number) const {
  const StructureRecord& record = colormap_->records()[number];
  return Structure{.index = number,
                   .kind = colormap_->labelKind(number),
                   .name = colormap_->selectName(number),
                   // Entries of a nested file's table are listed one by one.
                   .entry = colormap_->labelPrefix(number).empty() ? record.index : kNoIndex,
                   .offset = record.offset,
                   .size = record.size,
                   .parent = record.parent,
                   .selectable = record.has(kSelectable),
                   .in_file = record.has(kHasBytes),
                   .painted = record.has(kPainted),
                   .slot = record.slot,
                   .present = presentOf(record, colormap_->inputEnd())};
}

LabelText StructureMap::label(std::uint32_t number) const {
  return colormap_->composedLabel(number).text;
}

std::uint32_t StructureMap::ofSection(std::size_t s) const {
  return colormap_->sections()[s].record;
}

std::optional<std::uint32_t> StructureMap::lastBlockReaching(std::uint32_t block,
                                                             std::uint64_t offset) const {
  // With 4 leaves and block 2, if leaf 6 fails, node 3 is a right child, so node 2 (blocks 0 and
  // 1) is checked, then leaf 5 before leaf 4.
  std::uint32_t i = leaves_ + block;
  if (reach_[i] > offset) return block;
  for (; i > 1; i /= 2) {
    // A right child: the left one holds the blocks just before.
    if ((i & 1) == 0 || reach_[i - 1] <= offset) continue;
    i -= 1;
    while (i < leaves_) i = reach_[2 * i + 1] > offset ? 2 * i + 1 : 2 * i;
    return i - leaves_;
  }
  return std::nullopt;
}

std::uint32_t StructureMap::innermost(std::uint64_t offset) const {
  const std::vector<StructureRecord>& records = colormap_->records();
  // The structures that start at or before `offset`.
  const auto upto = static_cast<std::uint32_t>(
      std::upper_bound(records.begin(), records.begin() + count_, offset,
                       [](std::uint64_t at, const StructureRecord& r) { return at < r.offset; }) -
      records.begin());
  if (upto == 0) return kNoStructure;
  // Scanning backward from upto-1, the first end past offset is the answer, since every scanned
  // record starts at or before offset. In the nested test at offset 45, upto is 4, and ends 25, 16
  // and 40 are passed before 0 is returned.
  std::uint32_t block = (upto - 1) / kBlock;
  std::uint32_t last = upto;
  while (true) {
    for (std::uint32_t n = last; n-- > block * kBlock;) {
      if (endOf(n) > offset) return n;
    }
    // Blocks the tree skips have no end past offset, so none of their structures holds it.
    if (block == 0) return kNoStructure;
    const std::optional<std::uint32_t> found = lastBlockReaching(block - 1, offset);
    if (!found) return kNoStructure;
    block = *found;
    last = (block + 1) * kBlock;
  }
}

std::vector<std::uint32_t> StructureMap::chain(std::uint32_t number) const {
  std::vector<std::uint32_t> numbers;
  // number comes first and must be below size().
  for (std::uint32_t n = number; n != kNoStructure; n = colormap_->records()[n].parent) {
    numbers.push_back(n);
  }
  return numbers;
}

std::pair<std::uint32_t, std::uint32_t> StructureMap::startingIn(std::uint64_t start,
                                                                 std::uint64_t end) const {
  const std::vector<StructureRecord>& records = colormap_->records();
  const auto first =
      std::lower_bound(records.begin(), records.begin() + count_, start,
                       [](const StructureRecord& r, std::uint64_t at) { return r.offset < at; });
  const auto last =
      std::lower_bound(first, records.begin() + count_, std::max(start, end),
                       [](const StructureRecord& r, std::uint64_t at) { return r.offset < at; });
  return {static_cast<std::uint32_t>(first - records.begin()),
          static_cast<std::uint32_t>(last - records.begin())};
}

std::vector<std::uint32_t> StructureMap::meeting(std::uint64_t start, std::uint64_t end) const {
  std::vector<std::uint32_t> shown;
  const auto [first, last] = startingIn(start, end);
  // Before the range, those that reach into it: only blocks that reach past it.
  for (std::uint32_t block = 0; block * kBlock < first; ++block) {
    if (reach_[leaves_ + block] <= start) continue;
    for (std::uint32_t n = block * kBlock; n < std::min(first, (block + 1) * kBlock); ++n) {
      if (endOf(n) > start) shown.push_back(n);
    }
  }
  for (std::uint32_t n = first; n < last; ++n) shown.push_back(n);
  return shown;
}

std::uint32_t StructureMap::nextAtLevel(std::uint32_t number) const {
  return colormap_->records()[number].next;
}

std::uint32_t StructureMap::previousAtLevel(std::uint32_t number) const {
  return colormap_->records()[number].previous;
}

std::vector<std::uint32_t> StructureMap::named(std::string_view value) const {
  std::vector<std::uint32_t> found;
  if (isStructureNumber(value)) {
    std::uint32_t number = 0;
    // A value too long for uint32 sets result_out_of_range and finds nothing, as does a number at
    // or past count_.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc() && end == value.data() + value.size() && number < count_) {
      found.push_back(number);
    }
    return found;
  }
  const std::vector<NamedSection>& sections = colormap_->sections();
  const auto by = [&](std::uint32_t s) { return colormap_->text(sections[s].name); };
  auto at = std::lower_bound(by_name_.begin(), by_name_.end(), value,
                             [&](std::uint32_t s, std::string_view v) { return by(s) < v; });
  for (; at != by_name_.end() && by(*at) == value; ++at) found.push_back(sections[*at].record);
  // Several sections of one name can select one structure; sorting and dropping repeats leaves
  // each once, in map order.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<LabelledStructure> labelledStructures(const StructureMap& map) {
  std::vector<LabelledStructure> all;
  for (std::uint32_t n = 0; n < map.size(); ++n) {
    all.push_back({map[n], std::string(map.label(n).view())});
  }
  return all;
}

bool isStructureNumber(std::string_view value) {
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace lumo
