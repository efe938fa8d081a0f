#pragma once

#include <optional>
#include <string_view>

#include "cli/error_report.h"
#include "core/args.h"

namespace lumo {

/// A pair of flags that cannot go together on one command line, as the
/// message that says so fills it.
struct FlagConflict {
  ErrorMessage message;    // MutuallyExclusive or WorksOnlyWith
  std::string_view first;  // flag names without the leading "--"
  std::string_view second;
};

/// The first conflict of the table that the command line's flags meet, or
/// none. Every pair of flags whose meeting would drop one of them quietly
/// is in that one table.
std::optional<FlagConflict> firstConflict(const Args& args);

}  // namespace lumo
