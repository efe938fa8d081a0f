#pragma once

#include <cstdint>

namespace lumo {

/// No structure: the "none" value of a structure's number, as a parent or
/// as the answer of a lookup that finds none.
inline constexpr std::uint32_t kNoStructure = 0xffffffff;

}  // namespace lumo
