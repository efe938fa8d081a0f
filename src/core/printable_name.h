#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

/// One character of a name as the escaping rule sees it: a valid UTF-8
/// sequence (RFC 3629) or, where the bytes are not one, a single byte.
struct NameUnit {
  std::size_t length = 1;
  std::uint32_t code_point = 0;  // for a byte outside valid UTF-8: the byte
  bool valid = false;            // a valid UTF-8 sequence
  /// Safe to print as it is: valid, and no control (C0, DEL, C1) and no
  /// bidirectional embedding, override or isolate (U+202A to U+202E,
  /// U+2066 to U+2069), which would reorder the text around it.
  bool shown = false;
};

namespace detail {

constexpr bool inRange(unsigned byte, unsigned low, unsigned high) {
  return byte >= low && byte <= high;
}

constexpr bool isControlOrBidi(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f) ||
         (code_point >= 0x202a && code_point <= 0x202e) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

// The length of the valid UTF-8 sequence that starts at `at`, or 0.
constexpr std::size_t utf8Length(std::string_view bytes, std::size_t at) {
  // Past the end reads as 0, which no continuation range holds.
  const auto byte = [&](std::size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U;
  };
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  if (inRange(lead, 0xc2, 0xdf)) return inRange(byte(at + 1), 0x80, 0xbf) ? 2 : 0;
  if (inRange(lead, 0xe0, 0xef)) {
    const unsigned low = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned high = lead == 0xed ? 0x9f : 0xbf;
    return inRange(byte(at + 1), low, high) && inRange(byte(at + 2), 0x80, 0xbf) ? 3 : 0;
  }
  if (inRange(lead, 0xf0, 0xf4)) {
    const unsigned low = lead == 0xf0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xf4 ? 0x8f : 0xbf;
    return inRange(byte(at + 1), low, high) && inRange(byte(at + 2), 0x80, 0xbf) &&
                   inRange(byte(at + 3), 0x80, 0xbf)
               ? 4
               : 0;
  }
  return 0;
}

constexpr void appendHexByte(std::string& text, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xf];
}

}  // namespace detail

/// The character of `name` that starts at byte `at` (below name.size()).
constexpr NameUnit nameUnitAt(std::string_view name, std::size_t at) {
  const auto lead = static_cast<unsigned char>(name[at]);
  NameUnit unit;
  unit.code_point = lead;
  const std::size_t length = detail::utf8Length(name, at);
  if (length == 0) return unit;
  unit.length = length;
  unit.valid = true;
  if (length > 1) {
    // The lead byte keeps 5, 4 or 3 bits, each continuation byte 6.
    unit.code_point = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      unit.code_point = (unit.code_point << 6) | (static_cast<unsigned char>(name[at + i]) & 0x3fu);
    }
  }
  unit.shown = !detail::isControlOrBidi(unit.code_point);
  return unit;
}

/// A name from outside (a path, an argument, an environment value) made safe
/// for a message on a terminal: every byte of a character that NameUnit
/// does not show (controls, bidirectional controls, bytes outside valid
/// UTF-8) is written as "\x" and two lower-case hexadecimal digits, so that
/// no line feed can forge a line, no escape sequence reaches the terminal
/// and no text is reordered. Every other character, backslashes included,
/// stays as it is.
inline std::string printableName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const NameUnit unit = nameUnitAt(name, at);
    if (unit.shown) {
      text.append(name.substr(at, unit.length));
    } else {
      for (std::size_t i = 0; i < unit.length; ++i) {
        text += "\\x";
        detail::appendHexByte(text, static_cast<unsigned char>(name[at + i]));
      }
    }
    at += unit.length;
  }
  return text;
}

/// A name read from an input file, fit for a terminal: every byte outside
/// printable ASCII (0x20 to 0x7e) is escaped as above. Stricter than
/// printableName, because such names are no text the user chose.
inline std::string escapedName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e) {
      text += c;
      continue;
    }
    text += "\\x";
    detail::appendHexByte(text, byte);
  }
  return text;
}

}  // namespace lumo
