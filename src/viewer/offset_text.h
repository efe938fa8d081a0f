#pragma once

#include <cstdint>
#include <string>

namespace lumo {

/// "0x" and the offset's lower-case hexadecimal digits, no padding: "0x40".
std::string hexOffset(std::uint64_t offset);

}  // namespace lumo
