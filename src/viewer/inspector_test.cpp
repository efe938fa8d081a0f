/*
 * Checks inspect by looking up one named row per case and comparing its little- and big-endian
 * texts. There are tables for fixed-width integers, floats and times, for the LEB128 limits at 64
 * bits, and for UTF-8 decoding with its control suppression. A last test checks that an empty
 * input still yields all 15 rows, each reading "-".
 */
#include "viewer/inspector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo {
namespace {

// One reading of one byte sequence. The expected values come from Python's
// struct and datetime (floats in their shortest round-trip form) and from the LEB128 examples of
// the DWARF standard.
struct Case {
  std::vector<std::uint8_t> bytes;
  std::string_view row;
  std::string little;
  // Empty for readings with one order (u8, i8, LEB128, UTF-8).
  std::string big;
};

// Returns null when no row has that name, which the tests assert against before dereferencing.
const InspectorRow* findRow(const std::vector<InspectorRow>& rows, std::string_view name) {
  for (const InspectorRow& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

TEST(Inspector, ReadsEachValueInBothByteOrders) {
  // ff fe as u16 is 0xfeff = 65279 little-endian and 0xfffe = 65534 big-endian, and two bytes are
  // too few for u32. ff ff ff 7f as time32 LE is 2147483647 s, in 2038; read BE it is 0xffffff7f =
  // -129 s, 23:57:51 before 1970. 00 00 00 80 BE is 128 s. 00 0c bb 38 LE is 951782400, a leap
  // day, while BE it is far past year 9999.
  const Case cases[] = {
      {{0xff, 0xfe}, "u8", "255", ""},
      {{0xff, 0xfe}, "i8", "-1", ""},
      {{0xff, 0xfe}, "u16", "65279", "65534"},
      {{0xff, 0xfe}, "i16", "-257", "-2"},
      {{0xff, 0xfe}, "u32", "-", "-"},
      {{0x78, 0x56, 0x34, 0x12}, "u32", "305419896", "2018915346"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "u64",
       "18446744073709551615",
       "18446744073709551615"},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, "i64", "-9223372036854775808", "128"},
      {{0x00, 0x00, 0x80, 0x3f}, "f32", "1", "4.6006e-41"},
      {{0xdb, 0x0f, 0x49, 0x40}, "f32", "3.1415927", "-4.033146e+16"},
      {{0x18, 0x2d, 0x44, 0x54, 0xfb, 0x21, 0x09, 0x40},
       "f64",
       "3.141592653589793",
       "3.207375630676366e-192"},
      {{0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00}, "f64", "-", "-"},
      {{0x00, 0x00, 0x00, 0x00}, "time32", "1970-01-01 00:00:00", "1970-01-01 00:00:00"},
      {{0xff, 0xff, 0xff, 0x7f}, "time32", "2038-01-19 03:14:07", "1969-12-31 23:57:51"},
      {{0x00, 0x00, 0x00, 0x80}, "time32", "1901-12-13 20:45:52", "1970-01-01 00:02:08"},
      {{0x00, 0x0c, 0xbb, 0x38, 0, 0, 0, 0}, "time64", "2000-02-29 00:00:00", "out of range"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
       "time64",
       "out of range",
       "1969-12-31 23:57:51"},
      {{0x7f}, "time64", "-", "-"},
  };
  for (const Case& c : cases) {
    const auto rows = inspect(c.bytes);
    const InspectorRow* row = findRow(rows, c.row);
    ASSERT_NE(row, nullptr) << c.row;
    EXPECT_EQ(row->little, c.little) << c.row << " of " << c.bytes.size() << " bytes";
    EXPECT_EQ(row->big, c.big) << c.row << " of " << c.bytes.size() << " bytes";
  }
}

TEST(Inspector, ReadsLeb128UpTo64Bits) {
  // e5 8e 26 gives 0x65 + (0x0e << 7) + (0x26 << 14) = 101 + 1792 + 622592 = 624485. In ten bytes,
  // the first nine carry 63 bits and the tenth holds bit 63 alone. So unsigned 0x01 fits and 0x02
  // is too large, and signed 0x7f extends to the lowest i64 while 0x01 is too large. Ten bytes all
  // with the top bit set are too large, and 80 80 ends mid-value.
  const Case cases[] = {
      {{0xe5, 0x8e, 0x26}, "uleb128", "624485", ""},
      {{0xc0, 0xbb, 0x78}, "sleb128", "-123456", ""},
      {{0x7f}, "sleb128", "-1", ""},
      {{0x3f}, "sleb128", "63", ""},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
       "uleb128",
       "18446744073709551615",
       ""},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}, "uleb128", "too large", ""},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7f},
       "sleb128",
       "-9223372036854775808",
       ""},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "sleb128", "too large", ""},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, "uleb128", "too large", ""},
      {{0x80, 0x80}, "uleb128", "-", ""},
      {{}, "sleb128", "-", ""},
  };
  for (const Case& c : cases) {
    const auto rows = inspect(c.bytes);
    const InspectorRow* row = findRow(rows, c.row);
    ASSERT_NE(row, nullptr) << c.row;
    EXPECT_EQ(row->little, c.little) << c.row << " of " << c.bytes.size() << " bytes";
  }
}

// A character is shown only when it cannot steer the terminal: controls
// and bidi overrides are named by their code point alone.
TEST(Inspector, NamesTheUtf8CharacterAndNeverPrintsAControl) {
  // c0 80 is an overlong encoding, ed a0 80 a surrogate, f4 90 80 80 above U+10FFFF, and 9b a lone
  // continuation byte; e2 82 ends inside a three-byte character.
  const Case cases[] = {
      {{0x41, 0x42}, "utf-8", "U+0041 A", ""},
      {{0xc3, 0xa9}, "utf-8", "U+00E9 \xc3\xa9", ""},
      {{0xf0, 0x9f, 0x98, 0x80}, "utf-8", "U+1F600 \xf0\x9f\x98\x80", ""},
      {{0x1b, 0x5b}, "utf-8", "U+001B", ""},
      {{0xc2, 0x9b}, "utf-8", "U+009B", ""},
      {{0xe2, 0x80, 0xae}, "utf-8", "U+202E", ""},
      {{0xe2, 0x81, 0xa6}, "utf-8", "U+2066", ""},
      {{0xe2, 0x82}, "utf-8", "-", ""},
      {{0xe2, 0x41, 0x41}, "utf-8", "invalid", ""},
      {{0xc0, 0x80}, "utf-8", "invalid", ""},
      {{0xed, 0xa0, 0x80}, "utf-8", "invalid", ""},
      {{0xf4, 0x90, 0x80, 0x80}, "utf-8", "invalid", ""},
      {{0xff}, "utf-8", "invalid", ""},
      {{0x9b}, "utf-8", "invalid", ""},
  };
  for (const Case& c : cases) {
    const auto rows = inspect(c.bytes);
    const InspectorRow* row = findRow(rows, c.row);
    ASSERT_NE(row, nullptr) << c.row;
    // Every input here is non-empty, so naming the first byte is defined.
    EXPECT_EQ(row->little, c.little) << "first byte " << int{c.bytes[0]};
  }
}

TEST(Inspector, EveryReadingIsThereAtTheEndOfTheFile) {
  const auto rows = inspect({});
  // Eight integer rows, f32 and f64, two LEB128 rows, two time rows and utf-8 make 15.
  ASSERT_EQ(rows.size(), 15U);
  for (const InspectorRow& row : rows) {
    EXPECT_EQ(row.little, "-") << row.name;
    // Rows with one order leave `big` empty; the rest read "-" in both orders.
    EXPECT_TRUE(row.big.empty() || row.big == "-") << row.name;
  }
}

}  // namespace
}  // namespace lumo
