#pragma once

#include "parsers/random_access.h"
#include "viewer/view_source.h"

namespace lumo {

/// The word an input's header says its offsets are written in: ELF by its
/// class and data bytes, Mach-O by its magic, PE by its optional header's
/// magic (PE32+ is 64-bit), all little-endian but big-endian ELF and
/// Mach-O. Anything else, or a header cut short, is a little-endian u32.
OffsetWord offsetWordOf(const RandomAccess& access);

}  // namespace lumo
