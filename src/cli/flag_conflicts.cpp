#include "cli/flag_conflicts.h"

#include <array>

namespace lumo {
namespace {

struct GivenFlag {
  std::string_view name;
  bool (*given)(const Args&);
};

constexpr bool on(const std::optional<bool>& field) { return field.value_or(false); }

constexpr std::array<GivenFlag, 11> kGivenFlags = {{
    {"list", [](const Args& a) { return on(a.list); }},
    {"json", [](const Args& a) { return on(a.json); }},
    {"diff", [](const Args& a) { return a.diff.has_value(); }},
    {"annotate", [](const Args& a) { return on(a.annotate); }},
    {"legend", [](const Args& a) { return on(a.legend); }},
    {"skip", [](const Args& a) { return a.window.skip.has_value(); }},
    {"length", [](const Args& a) { return a.window.length.has_value(); }},
    {"section", [](const Args& a) { return a.window.section.has_value(); }},
    {"raw", [](const Args& a) { return on(a.raw); }},
    {"show-palette", [](const Args& a) { return on(a.show_palette); }},
    {"browse", [](const Args& a) { return on(a.browse); }},
}};

constexpr bool given(const Args& args, std::string_view name) {
  for (const GivenFlag& flag : kGivenFlags) {
    if (flag.name == name) return flag.given(args);
  }
  return false;
}

constexpr FlagConflict excludes(std::string_view first, std::string_view second) {
  return {ErrorMessage::MutuallyExclusive, first, second};
}

// Searched in this order; the first pair met is the message. --list and
// --diff replace the dump, raw mode has no room for headings or a legend,
// and the palette listing shows no input at all. The viewer shows the
// whole input and its own panels, so a dump's bounds and extras have no
// place in it.
constexpr std::array<FlagConflict, 23> kConflicts = {{
    {ErrorMessage::WorksOnlyWith, "json", "list"},
    excludes("list", "diff"),
    excludes("list", "raw"),
    excludes("list", "show-palette"),
    excludes("list", "annotate"),
    excludes("list", "legend"),
    excludes("diff", "raw"),
    excludes("diff", "show-palette"),
    excludes("diff", "annotate"),
    excludes("annotate", "raw"),
    excludes("annotate", "show-palette"),
    excludes("legend", "raw"),
    excludes("legend", "show-palette"),
    excludes("skip", "show-palette"),
    excludes("length", "show-palette"),
    excludes("section", "show-palette"),
    excludes("browse", "raw"),
    excludes("browse", "list"),
    excludes("browse", "diff"),
    excludes("browse", "length"),
    excludes("browse", "show-palette"),
    excludes("browse", "legend"),
    excludes("browse", "annotate"),
}};

constexpr bool everyNameKnown() {
  for (const FlagConflict& conflict : kConflicts) {
    bool first = false;
    bool second = false;
    for (const GivenFlag& flag : kGivenFlags) {
      first = first || flag.name == conflict.first;
      second = second || flag.name == conflict.second;
    }
    if (!first || !second) return false;
  }
  return true;
}
static_assert(everyNameKnown(), "a conflict names a flag that kGivenFlags does not know");

}  // namespace

std::optional<FlagConflict> firstConflict(const Args& args) {
  for (const FlagConflict& conflict : kConflicts) {
    const bool first = given(args, conflict.first);
    const bool second = given(args, conflict.second);
    if (conflict.message == ErrorMessage::WorksOnlyWith ? first && !second : first && second) {
      return conflict;
    }
  }
  return std::nullopt;
}

}  // namespace lumo
