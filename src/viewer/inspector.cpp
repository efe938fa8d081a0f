#include "viewer/inspector.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>

namespace lumo {
namespace {

constexpr std::string_view kAbsent = "-";

std::optional<std::uint64_t> readUnsigned(ByteSpan bytes, std::size_t width, bool little) {
  if (bytes.size() < width) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = little ? width - 1 - i : i;
    value = (value << 8) | bytes[at];
  }
  return value;
}

std::int64_t signExtend(std::uint64_t value, std::size_t width) {
  const auto bits = static_cast<unsigned>(width * 8);
  if (bits > 0 && bits < 64 && ((value >> (bits - 1)) & 1) != 0) value |= ~std::uint64_t{0} << bits;
  return static_cast<std::int64_t>(value);
}

template <typename Number>
std::string decimal(Number number) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return {text, end};
}

std::string asFloat(std::uint64_t bits, std::size_t width) {
  if (width == 4) return decimal(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  return decimal(std::bit_cast<double>(bits));
}

// Days since 1970-01-01 to a civil date, by the proleptic Gregorian
// calendar's 400-year eras (146097 days each), counted from March so that
// the leap day ends a year.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719468;  // 0000-03-01 to 1970-01-01
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
  const std::uint64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::uint64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::uint64_t month_from_march = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month =
      static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const std::int64_t year =
      static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

void appendTwoDigits(std::string& text, std::uint64_t value) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

// Seconds since 1970 in UTC, as "2024-05-01 12:00:00"; years 1 to 9999 only.
std::string unixTime(std::int64_t seconds) {
  constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01 00:00:00
  constexpr std::int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
  if (seconds < kFirst || seconds > kLast) return "out of range";
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const auto of_day = static_cast<std::uint64_t>(seconds - days * 86400);
  const CivilDate date = civilFromDays(days);
  std::string text;
  const auto year = static_cast<std::uint64_t>(date.year);
  appendTwoDigits(text, year / 100);
  appendTwoDigits(text, year);
  text += '-';
  appendTwoDigits(text, date.month);
  text += '-';
  appendTwoDigits(text, date.day);
  text += ' ';
  appendTwoDigits(text, of_day / 3600);
  text += ':';
  appendTwoDigits(text, of_day / 60 % 60);
  text += ':';
  appendTwoDigits(text, of_day % 60);
  return text;
}

// LEB128: seven bits a byte, low group first, the top bit set on every byte
// but the last. "-" when the bytes end before the last byte; "too large"
// when the value needs more than 64 bits.
std::string leb128(ByteSpan bytes, bool is_signed) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (std::size_t i = 0; i < bytes.size() && i < kInspectorBytes; ++i) {
    const std::uint64_t group = bytes[i] & 0x7fU;
    const bool last = (bytes[i] & 0x80U) == 0;
    if (shift == 63) {
      // The tenth byte holds bit 63 alone: its other bits must repeat it
      // when signed and be zero when not.
      const bool fits = is_signed ? group == 0 || group == 0x7f : group <= 1;
      if (!last || !fits) return "too large";
    }
    value |= group << shift;
    shift += 7;
    if (!last) continue;
    if (!is_signed) return decimal(value);
    if (shift < 64 && (group & 0x40U)) value |= ~std::uint64_t{0} << shift;
    return decimal(static_cast<std::int64_t>(value));
  }
  return bytes.size() >= kInspectorBytes ? "too large" : std::string(kAbsent);
}

bool isContinuation(std::uint8_t byte) { return (byte & 0xc0U) == 0x80; }

// Code points that would steer the terminal or the text around them.
bool isControl(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069);
}

std::string codePointName(std::uint32_t code) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "U+";
  const int digits = code > 0xffff ? (code > 0xfffff ? 6 : 5) : 4;
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(code >> (4 * i)) & 0xf];
  return text;
}

// The UTF-8 character that starts the bytes, as "U+00E9 é" (the character
// left out when it is a control); "invalid" when no character starts there,
// "-" when the bytes end inside one.
std::string utf8Character(ByteSpan bytes) {
  if (bytes.empty()) return std::string(kAbsent);
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t lowest = 0;
  if (lead < 0x80) {
    length = 1;
    code = lead;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fU;
    lowest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fU;
    lowest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07U;
    lowest = 0x10000;
  } else {
    return "invalid";
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return std::string(kAbsent);
    if (!isContinuation(bytes[i])) return "invalid";
    code = (code << 6) | (bytes[i] & 0x3fU);
  }
  if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return "invalid";
  std::string text = codePointName(code);
  if (!isControl(code)) {
    text += ' ';
    text.append(reinterpret_cast<const char*>(bytes.data()), length);
  }
  return text;
}

struct IntegerReading {
  std::string_view name;
  std::size_t width;
  bool is_signed;
};

constexpr IntegerReading kIntegers[] = {
    {"u8", 1, false},  {"i8", 1, true},  {"u16", 2, false}, {"i16", 2, true},
    {"u32", 4, false}, {"i32", 4, true}, {"u64", 8, false}, {"i64", 8, true},
};

// A reading in one byte order, or "-" when the bytes are too few.
template <typename Show>
std::string inOrder(ByteSpan bytes, std::size_t width, bool little, Show show) {
  const auto value = readUnsigned(bytes, width, little);
  return value ? show(*value) : std::string(kAbsent);
}

template <typename Show>
InspectorRow bothOrders(std::string_view name, ByteSpan bytes, std::size_t width, Show show) {
  return {name, inOrder(bytes, width, true, show), inOrder(bytes, width, false, show)};
}

}  // namespace

std::vector<InspectorRow> inspect(ByteSpan bytes) {
  std::vector<InspectorRow> rows;
  for (const IntegerReading& reading : kIntegers) {
    const auto show = [&](std::uint64_t value) {
      return reading.is_signed ? decimal(signExtend(value, reading.width)) : decimal(value);
    };
    InspectorRow row = bothOrders(reading.name, bytes, reading.width, show);
    if (reading.width == 1) row.big.clear();
    rows.push_back(std::move(row));
  }
  rows.push_back(bothOrders("f32", bytes, 4, [](std::uint64_t bits) { return asFloat(bits, 4); }));
  rows.push_back(bothOrders("f64", bytes, 8, [](std::uint64_t bits) { return asFloat(bits, 8); }));
  rows.push_back({"uleb128", leb128(bytes, false), {}});
  rows.push_back({"sleb128", leb128(bytes, true), {}});
  rows.push_back(bothOrders("time32", bytes, 4,
                            [](std::uint64_t value) { return unixTime(signExtend(value, 4)); }));
  rows.push_back(bothOrders("time64", bytes, 8,
                            [](std::uint64_t value) { return unixTime(signExtend(value, 8)); }));
  rows.push_back({"utf-8", utf8Character(bytes), {}});
  return rows;
}

}  // namespace lumo
