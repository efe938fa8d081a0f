#include <algorithm>
#include <numeric>
#include <vector>

#include "colormap/colormap.h"

namespace lumo {
namespace {

// How many bytes of a record lie before `input_end`.
std::uint64_t presentOf(const StructureRecord& record, std::uint64_t input_end) {
  if (!record.has(kHasBytes) || record.offset >= input_end) return 0;
  return std::min(record.size, input_end - record.offset);
}

// Whether `outer` holds `inner`: its whole range, or for a structure
// without bytes in the file, its offset past the container's first byte (a
// structure without bytes where another begins lies after what ends there).
bool holds(std::uint64_t outer_start, std::uint64_t outer_end, std::uint64_t inner_start,
           std::uint64_t inner_end) {
  if (outer_end == outer_start || inner_start < outer_start) return false;
  if (inner_end == inner_start) return inner_start > outer_start && inner_start < outer_end;
  return inner_end <= outer_end;
}

// Moves each record k to place to[k], following the permutation's cycles.
void permute(std::vector<StructureRecord>& records, const std::vector<std::uint32_t>& to) {
  std::vector<bool> placed(records.size(), false);
  for (std::size_t start = 0; start < records.size(); ++start) {
    if (placed[start]) continue;
    StructureRecord carried = records[start];
    std::size_t at = start;
    while (!placed[to[at]]) {
      const std::size_t target = to[at];
      std::swap(carried, records[target]);
      placed[target] = true;
      at = target;
    }
  }
}

}  // namespace

void Colormap::orderStructures() {
  const std::size_t count = records_.size();
  if (count == 0) return;
  std::vector<std::uint64_t> ends(count);
  for (std::size_t k = 0; k < count; ++k) {
    ends[k] = records_[k].offset + presentOf(records_[k], input_end_);
  }
  // Containers first: by offset, then the longer range, then as recorded.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (records_[a].offset != records_[b].offset) return records_[a].offset < records_[b].offset;
    if (ends[a] != ends[b]) return ends[a] > ends[b];
    return a < b;
  });
  std::vector<std::uint32_t> to(count);
  for (std::uint32_t n = 0; n < count; ++n) to[order[n]] = n;
  order.clear();
  order.shrink_to_fit();
  permute(records_, to);
  std::vector<std::uint64_t> sorted_ends(count);
  for (std::size_t k = 0; k < count; ++k) sorted_ends[to[k]] = ends[k];
  ends = std::move(sorted_ends);
  // By index: the block list iterates read-only.
  for (std::size_t p = 0; p < paints_.size(); ++p) {  // NOLINT(modernize-loop-convert)
    if (paints_[p].label != kNoLabel) paints_[p].label = to[paints_[p].label];
  }
  for (NamedSection& section : sections_) {
    if (section.record != kNoStructure) section.record = to[section.record];
  }
  if (claim_.label != kNoLabel) claim_.label = to[claim_.label];
  to.clear();
  to.shrink_to_fit();
  linkStructures(ends);
}

void Colormap::linkStructures(const std::vector<std::uint64_t>& ends) {
  std::vector<std::uint32_t> open;  // the chain of containers of the latest structure
  // The last child of each structure so far; the last structure at the top.
  std::vector<std::uint32_t> last_child(records_.size(), kNoStructure);
  std::uint32_t last_top = kNoStructure;
  for (std::uint32_t n = 0; n < records_.size(); ++n) {
    StructureRecord& record = records_[n];
    record.parent = record.previous = record.next = kNoStructure;
    const auto held_by = [&](std::uint32_t outer) {
      return holds(records_[outer].offset, ends[outer], record.offset, ends[n]);
    };
    if (ends[n] > record.offset) {
      while (!open.empty() && !held_by(open.back())) open.pop_back();
      if (!open.empty()) record.parent = open.back();
      open.push_back(n);
    } else {
      // It holds nothing, so the chain stays for what follows it.
      for (std::size_t k = open.size(); k-- > 0;) {
        if (held_by(open[k])) {
          record.parent = open[k];
          break;
        }
      }
    }
    std::uint32_t& before = record.parent == kNoStructure ? last_top : last_child[record.parent];
    if (before != kNoStructure) {
      record.previous = before;
      records_[before].next = n;
    }
    before = n;
  }
}

}  // namespace lumo
