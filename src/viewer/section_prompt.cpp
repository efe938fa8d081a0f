/*
 * Backs the `s` prompt: Tab gathers the distinct structure names that start with the typed text,
 * extends the text to the prefix they all share and lists them in the hint, while Enter looks the
 * text up and either jumps or leaves a message on the view state.
 */
#include "viewer/section_prompt.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/printable_name.h"
#include "viewer/backquoted.h"

namespace lumo {
namespace {

// The distinct names that start with `typed`, in the order of the list.
std::vector<std::string_view> namesStarting(const ViewSource& source, std::string_view typed) {
  std::vector<std::string_view> names;
  for (const ViewStructure& s : source.structures()) {
    if (s.name.empty() || !std::string_view(s.name).starts_with(typed)) continue;
    // The views point into names held by the source; a repeated name is found by a linear search
    // and only its first entry is kept.
    if (std::find(names.begin(), names.end(), s.name) == names.end()) names.push_back(s.name);
  }
  return names;
}

std::size_t sharedLength(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

void completeSection(Prompt& prompt, const ViewSource& source) {
  const std::vector<std::string_view> names = namesStarting(source, prompt.text);
  prompt.hint.clear();
  if (names.empty()) {
    prompt.hint = "no name starts so";
    return;
  }
  // Start from the first name's length and shrink it to that name's common prefix with each other
  // name, e.g. `.t` matching `.text` and `.tdata` gives 2, so the text stays `.t`.
  std::size_t shared = names.front().size();
  for (const std::string_view name : names) {
    shared = std::min(shared, sharedLength(names.front(), name));
  }
  shared = std::max(shared, prompt.text.size());
  prompt.text = std::string(names.front().substr(0, shared));
  // A single match is fully completed and gets no hint.
  if (names.size() == 1) return;
  for (const std::string_view name : names) {
    if (!prompt.hint.empty()) prompt.hint += ' ';
    prompt.hint += escapedName(name);
  }
}

void gotoSection(ViewState& state, const ViewSource& source, std::string_view text) {
  const std::vector<std::uint32_t> found = source.structuresNamed(text);
  const std::string shown = backquotedShown(escapedName(text));
  if (found.empty()) {
    state.message = "no section named " + shown;
  } else if (found.size() > 1) {
    state.message = "more than one section named " + shown + ":";
    for (const std::uint32_t number : found) {
      state.message += ' ';
      state.message += std::to_string(number);
    }
  } else {
    // A single match moves the cursor to that structure's start as a jump.
    jumpTo(state, source.structures()[found.front()].offset);
  }
}

}  // namespace lumo
