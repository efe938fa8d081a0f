/*
 * Turns the window options into a byte range: chooseWindow finds the --section structure through
 * chooseSection, bounds the window by it and by the input size, then applies --skip and --length
 * inside that bound. windowOf maps each WindowProblem to a failure or notice, with the detail
 * lists that candidateList and sectionNameList build for ambiguous and unknown names;
 * sectionNamesRepeat tells whether one name is held in different places.
 */
#include "app/window.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <tuple>
#include <unordered_map>

#include "core/checked_add.h"
#include "core/printable_name.h"
#include "render/number_text.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

// At most this many names or candidates are listed before ", ..." ends the list.
constexpr std::size_t kListedNames = 40;
// Numbers given for one name of the list of names.
constexpr std::size_t kListedNumbers = 8;

// "3 (0x40-0x47), 9 (0x88-0x8f)": the structures a name is ambiguous
// between, cut after a few dozen.
std::string candidateList(const StructureMap& map, const std::vector<std::uint32_t>& numbers) {
  std::string list;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k == kListedNames) return list + ", ...";
    const Structure structure = map[numbers[k]];
    if (k > 0) list += ", ";
    // Appended piece by piece: g++ 12 warns falsely of an overlap on `"-" + string`.
    list += std::to_string(structure.index);
    list += " (";
    list += hexText(structure.offset);
    // An empty structure has no last byte, so only its offset is given in the parentheses.
    if (structure.end() > structure.offset) {
      list += '-';
      list += hexText(structure.end() - 1);
    }
    list += ')';
  }
  return list;
}

// The bytes that --section chose.
struct ChosenSection {
  std::uint64_t offset = 0;
  std::uint64_t end = 0;
  bool in_file = false;
};

// The structure that --section means, or why there is none.
WindowChoice chooseSection(const std::string& value, const StructureMap& map,
                           std::optional<ChosenSection>& chosen) {
  // A number can still find a structure when the colormap records no named sections, so that check
  // applies only to names.
  const bool number = isStructureNumber(value);
  const Colormap& colormap = map.colormap();
  if (!number && colormap.sections().empty()) return {.problem = WindowProblem::NoNamedSections};
  if (map.empty()) return {.problem = WindowProblem::NoNamedSections};
  const std::vector<std::uint32_t> found = map.named(value);
  if (found.empty() && number) {
    // With 10 structures the detail is "0-9"; the map is not empty here, so size() - 1 cannot
    // wrap.
    return {.problem = WindowProblem::NoStructureNumbered,
            .detail = "0-" + std::to_string(map.size() - 1)};
  }
  if (found.empty()) {
    return {.problem = WindowProblem::UnknownSection, .detail = sectionNameList(colormap, map)};
  }
  if (found.size() > 1) {
    return {.problem = WindowProblem::AmbiguousSection, .detail = candidateList(map, found)};
  }
  const Structure structure = map[found.front()];
  // Set only on a single match; chooseWindow reads its absence as a problem already recorded in
  // the choice.
  chosen = ChosenSection{
      .offset = structure.offset, .end = structure.end(), .in_file = structure.in_file};
  return {.section_offset = structure.offset};
}

}  // namespace

WindowChoice chooseWindow(const WindowSpec& spec, std::optional<std::uint64_t> size,
                          const StructureMap& map) {
  WindowChoice choice;
  std::uint64_t base = 0;
  std::optional<std::uint64_t> end = size;
  if (spec.section) {
    std::optional<ChosenSection> section;
    choice = chooseSection(*spec.section, map, section);
    if (!section) return choice;
    // The offset stays in section_offset, which windowOf uses for an empty window in a comparison.
    if (!section->in_file) {
      choice.problem = WindowProblem::SectionWithoutBytes;
      return choice;
    }
    base = section->offset;
    // The section end is cut to the input size when there is one; a stream keeps the section's
    // end.
    end = end ? std::min(*end, section->end) : section->end;
    // A structure past the end of the input: no bytes, at its own offset.
    end = std::max(*end, base);
  }
  std::uint64_t start = base;
  if (spec.skip) {
    if (spec.skip->from_end) {
      if (!end) return {.problem = WindowProblem::SkipFromEndWithoutSize};
      // The skip is capped at the window's width: on [16, 48) a skip of 8 from the end starts at
      // 40, and one of 100 starts at 16.
      start = *end - std::min(spec.skip->value, *end - base);
    } else {
      // Not clamped to the end: an empty window still names the offset asked for.
      start = saturatingAdd(base, spec.skip->value);
    }
  }
  // A start past the end gives length 0; with no known end the length is UINT64_MAX and only
  // --length bounds it.
  std::uint64_t length = end ? *end - std::min(start, *end) : UINT64_MAX;
  if (spec.length) length = std::min(length, spec.length->value);
  choice.window = {.start = start, .length = length};
  return choice;
}

std::string sectionNameList(const Colormap& colormap, const StructureMap& map) {
  struct Listed {
    std::string_view name;
    std::vector<std::uint32_t> numbers;
    bool more_numbers = false;
  };
  std::vector<Listed> listed;
  std::unordered_map<std::string_view, std::size_t> place;
  bool more_names = false;
  const std::vector<NamedSection>& sections = colormap.sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::string_view name = colormap.text(sections[s].name);
    auto found = place.find(name);
    if (found == place.end()) {
      // New names past the fortieth are skipped and marked, but names already listed still gather
      // numbers.
      if (listed.size() == kListedNames) {
        more_names = true;
        continue;
      }
      found = place.emplace(name, listed.size()).first;
      listed.push_back({.name = name, .numbers = {}});
    }
    Listed& entry = listed[found->second];
    // A structure holding several sections of one name is counted once; past eight distinct
    // numbers only the marker is kept.
    const std::uint32_t number = map.ofSection(s);
    if (std::find(entry.numbers.begin(), entry.numbers.end(), number) != entry.numbers.end()) {
      continue;
    }
    if (entry.numbers.size() == kListedNumbers) {
      entry.more_numbers = true;
    } else {
      entry.numbers.push_back(number);
    }
  }
  std::string list;
  for (Listed& entry : listed) {
    if (!list.empty()) list += ", ";
    list += escapedName(entry.name);
    // Numbers appear only when labels are kept and two or more structures hold the name; they are
    // sorted for display, as in "(0, 2)".
    if (!colormap.keepsLabels() || entry.numbers.size() < 2) continue;
    std::sort(entry.numbers.begin(), entry.numbers.end());
    list += " (";
    for (std::size_t k = 0; k < entry.numbers.size(); ++k) {
      if (k > 0) list += ", ";
      list += std::to_string(entry.numbers[k]);
    }
    list += entry.more_numbers ? ", ...)" : ")";
  }
  if (more_names) list += ", ...";
  return list;
}

bool sectionNamesRepeat(const Colormap& colormap) {
  std::unordered_map<std::string_view, const NamedSection*> first;
  for (const NamedSection& section : colormap.sections()) {
    // The first section of each name is the reference; a later one differing in offset, size or
    // whether it has bytes makes names repeat, while exact duplicates do not.
    const auto [found, added] = first.emplace(colormap.text(section.name), &section);
    if (added) continue;
    const NamedSection& other = *found->second;
    if (std::tie(other.offset, other.size, other.has_bytes) !=
        std::tie(section.offset, section.size, section.has_bytes)) {
      return true;
    }
  }
  return false;
}

RunResult<DumpWindow> windowOf(const Document& document, const Options& options,
                               SectionPolicy policy) {
  const WindowChoice choice = chooseWindow(options.window, document.size(), document.map());
  const bool dump = policy == SectionPolicy::Dump;
  switch (choice.problem) {
    case WindowProblem::None: return choice.window;
    case WindowProblem::SkipFromEndWithoutSize:
      return failed(ErrorMessage::SkipFromEndOfStream, document.displayName());
    case WindowProblem::NoNamedSections:
      return failed(ErrorMessage::NoNamedSections, document.displayName());
    case WindowProblem::UnknownSection:
      if (dump) {
        // A dump lists the known names; a comparison names the document that lacks the section.
        return failed(ErrorMessage::NoSectionNamed, escapedName(*options.window.section),
                      choice.detail);
      }
      return failed(ErrorMessage::NoSectionNamedIn, *options.window.section,
                    document.displayName());
    case WindowProblem::NoStructureNumbered:
      return failed(ErrorMessage::NoStructureNumbered, *options.window.section, choice.detail);
    case WindowProblem::AmbiguousSection:
      return failed(ErrorMessage::AmbiguousSection, escapedName(*options.window.section),
                    choice.detail);
    case WindowProblem::SectionWithoutBytes:
      if (dump) {
        return notice(ErrorMessage::SectionWithoutBytes, escapedName(*options.window.section));
      }
      // A comparison gets an empty window at the section's own offset instead of ending.
      return DumpWindow{.start = choice.section_offset, .length = 0};
  }
  return choice.window;
}

}  // namespace lumo
