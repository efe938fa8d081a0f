#pragma once

#include "config/palette.h"

namespace lumo {

/// How the viewer draws bytes, as the dump's options say: the palette's
/// styles when color is on, and the case of the hexadecimal digits.
struct ViewLook {
  bool color = false;
  bool uppercase = false;
  Palette palette = defaultPalette();
};

}  // namespace lumo
