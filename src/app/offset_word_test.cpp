/*
 * Checks offsetWordOf against headers built in memory. The cases cover each format's order and
 * width, and the little-endian u32 fallback for input that is unknown, cut short or empty.
 */
#include "app/offset_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

std::vector<std::uint8_t> header(std::string_view start, std::size_t size = 64) {
  std::vector<std::uint8_t> bytes(start.begin(), start.end());
  // Pads with zeros up to size but never truncates; "ELF cut short" keeps its 3 bytes.
  bytes.resize(std::max(size, bytes.size()));
  return bytes;
}

// A PE file whose "PE\0\0" is at 0x80 with the optional header's magic.
std::vector<std::uint8_t> pe(std::uint8_t magic_high) {
  // The image is 0x100 bytes, so the 26 bytes read at 0x80 lie inside it.
  std::vector<std::uint8_t> bytes = header("MZ", 0x100);
  bytes[0x3c] = 0x80;
  const std::string_view signature("PE\0\0", 4);
  std::copy(signature.begin(), signature.end(), bytes.begin() + 0x80);
  bytes[0x80 + 24] = 0x0b;
  bytes[0x80 + 25] = magic_high;
  return bytes;
}

TEST(OffsetWord, TheHeaderSaysTheOrderAndWidth) {
  struct Case {
    std::string_view what;
    std::vector<std::uint8_t> bytes;
    OffsetWord word;
  };
  // The ELF literals are split so that the escape \x7f does not take the following E as a hex
  // digit. "MZ without PE" has zeros at 0x3c, so the signature is read at offset 0, finds "MZ" and
  // falls back.
  const Case cases[] = {
      {"ELF64 little-endian",
       header("\x7f"
              "ELF\x02\x01"),
       {false, 8}},
      {"ELF32 little-endian",
       header("\x7f"
              "ELF\x01\x01"),
       {false, 4}},
      {"ELF64 big-endian",
       header("\x7f"
              "ELF\x02\x02"),
       {true, 8}},
      {"ELF32 big-endian",
       header("\x7f"
              "ELF\x01\x02"),
       {true, 4}},
      {"Mach-O 64 little-endian", header("\xcf\xfa\xed\xfe"), {false, 8}},
      {"Mach-O 32 big-endian", header("\xfe\xed\xfa\xce"), {true, 4}},
      {"PE32+", pe(0x02), {false, 8}},
      {"PE32", pe(0x01), {false, 4}},
      {"MZ without PE", header("MZ", 0x100), {false, 4}},
      {"wasm", header(std::string_view("\0asm\1\0\0\0", 8)), {false, 4}},
      {"ELF cut short",
       header("\x7f"
              "EL",
              3),
       {false, 4}},
      {"empty", {}, {false, 4}},
  };
  for (const Case& c : cases) {
    const MemoryAccess access(c.bytes);
    EXPECT_EQ(offsetWordOf(access), c.word) << c.what;
  }
}

}  // namespace
}  // namespace lumo
