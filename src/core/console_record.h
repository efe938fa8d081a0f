#pragma once

#include <cstdint>

namespace lumo {

/// A Windows console input record, copied field by field out of the
/// system's INPUT_RECORD, so that what it means can be worked out (and
/// tested) on any platform. Field values are the system's own: virtual key
/// codes, control key state bits, mouse button and event flag bits.
struct ConsoleRecord {
  enum class Kind : std::uint8_t { Key, Mouse, Resize };
  Kind kind = Kind::Key;
  std::uint32_t control_key_state = 0;  // Key and Mouse
  // Key
  bool key_down = false;
  std::uint16_t repeat_count = 0;
  std::uint16_t virtual_key_code = 0;
  char16_t unicode_char = 0;
  // Mouse: the cell counted from the window's top left, not the buffer's.
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::uint32_t button_state = 0;
  std::uint32_t event_flags = 0;
};

}  // namespace lumo
