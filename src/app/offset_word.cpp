/*
 * Chooses the byte order and width of an input's offsets from its first 64 bytes. It tries ELF,
 * then Mach-O, then PE, and otherwise returns a little-endian 32-bit word. A short read leaves the
 * rest of the zeroed head as it was, so each check first makes sure its bytes were read.
 */
#include "app/offset_word.h"

#include <array>
#include <cstring>
#include <optional>

namespace lumo {
namespace {

constexpr OffsetWord kU32le{false, 4};

OffsetWord elfWord(const std::array<std::uint8_t, 64>& head) {
  // EI_CLASS 2 is 64-bit; EI_DATA 2 is big-endian.
  return {head[5] == 2, static_cast<std::uint8_t>(head[4] == 2 ? 8 : 4)};
}

std::optional<OffsetWord> machOWord(const std::array<std::uint8_t, 64>& head) {
  struct Magic {
    std::array<std::uint8_t, 4> bytes;
    OffsetWord word;
  };
  // Each entry pairs the first four bytes with the word they select. No match falls through to the
  // PE check.
  static constexpr Magic kMagics[] = {
      {{0xce, 0xfa, 0xed, 0xfe}, {false, 4}},
      {{0xcf, 0xfa, 0xed, 0xfe}, {false, 8}},
      {{0xfe, 0xed, 0xfa, 0xce}, {true, 4}},
      {{0xfe, 0xed, 0xfa, 0xcf}, {true, 8}},
  };
  for (const Magic& magic : kMagics) {
    if (std::memcmp(head.data(), magic.bytes.data(), 4) == 0) return magic.word;
  }
  return std::nullopt;
}

// e_lfanew at 0x3c points to "PE\0\0"; the optional header's magic, 24
// bytes on, is 0x20b for PE32+.
OffsetWord peWord(const RandomAccess& access, const std::array<std::uint8_t, 64>& head) {
  // The four bytes at 0x3c form a little-endian offset; for example, 0x80 there means the
  // signature is read at 0x80.
  const std::uint64_t pe = std::uint64_t{head[0x3c]} | std::uint64_t{head[0x3d]} << 8 |
                           std::uint64_t{head[0x3e]} << 16 | std::uint64_t{head[0x3f]} << 24;
  std::array<std::uint8_t, 26> header{};
  if (access.readAt(pe, header.data(), header.size()) < header.size()) return kU32le;
  if (std::memcmp(header.data(), "PE\0\0", 4) != 0) return kU32le;
  // The magic is little-endian, so 0x0b followed by 0x02 is 0x20b. Any other value gives a 4-byte
  // word.
  const bool plus = header[24] == 0x0b && header[25] == 0x02;
  return {false, static_cast<std::uint8_t>(plus ? 8 : 4)};
}

}  // namespace

OffsetWord offsetWordOf(const RandomAccess& access) {
  std::array<std::uint8_t, 64> head{};
  const std::size_t got = access.readAt(0, head.data(), head.size());
  // Six bytes are needed because the class and data bytes at 4 and 5 are read.
  if (got >= 6 && std::memcmp(head.data(),
                              "\x7f"
                              "ELF",
                              4) == 0)
    return elfWord(head);
  if (got >= 4) {
    if (const std::optional<OffsetWord> word = machOWord(head)) return *word;
  }
  // All 64 bytes must be present, because peWord reads its offset from 0x3c to 0x3f.
  if (got == head.size() && head[0] == 'M' && head[1] == 'Z') return peWord(access, head);
  return kU32le;
}

}  // namespace lumo
