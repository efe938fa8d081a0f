#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/view_state.h"

namespace lumo {

/// `text` cut to `width` columns by dropping its middle for "…" (each
/// UTF-8 character one column).
std::string shortenMiddle(std::string_view text, std::size_t width);

/// The path of structures, outermost first, each label escaped, joined by
/// " › ".
std::string joinedPath(const std::vector<std::string>& labels);

/// The status line of `width` columns: the prompt while one is open; else
/// the cursor's offset in hex and decimal and the input's size, then the
/// message, or else the path around the cursor shortened to fit.
std::string statusText(const ViewState& state, const std::vector<std::string>& path,
                       std::size_t width);

}  // namespace lumo
