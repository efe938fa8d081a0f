// The size line of a window names the input's size whether the input is a
// file or a stream, and whatever colors it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

// A ZIP of one stored member, its headers per APPNOTE 4.3: a stream of it
// is held whole when colored, and flows when not.
std::string storedZip() {
  const auto le = [](std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
    return text;
  };
  const std::string name = "member.txt";
  const std::string data(300, 'z');
  std::string zip = "PK\x03\x04" + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) +
                    le(data.size(), 4) + le(data.size(), 4) + le(name.size(), 2) + le(0, 2) + name +
                    data;
  const std::size_t central = zip.size();
  zip += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) +
         le(data.size(), 4) + le(data.size(), 4) + le(name.size(), 2) + le(0, 2) + le(0, 2) +
         le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + name;
  const std::size_t centralSize = zip.size() - central;
  zip += "PK\x05\x06" + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) + le(centralSize, 4) +
         le(central, 4) + le(0, 2);
  return zip;
}

// A PNG of two chunks (its CRCs unchecked): colored as it flows.
std::string smallPng() {
  const auto chunk = [](const std::string& type, const std::string& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                       static_cast<char>(size >> 8), static_cast<char>(size)} +
           type + data + "CRC!";
  };
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", std::string(13, '\1')) +
         chunk("IDAT", std::string(400, 'p')) + chunk("IEND", "");
}

// File or stream, color on or off: one size line.
TEST(SizeLine, SameForFileAndStreamWithAndWithoutColor) {
  TempDir dir;
  struct Input {
    std::string name;
    std::string bytes;
  };
  const std::vector<Input> inputs = {
      {"zip", storedZip()}, {"png", smallPng()}, {"data", std::string(500, '\7')}};
  struct Window {
    std::vector<std::string> flags;
    std::string line;  // {size} stands for the input's size
  };
  const std::vector<Window> windows = {
      {{"--length", "16"}, "Bytes 0x0-0xf (16 bytes) of {size} bytes\n"},
      {{"--skip", "0x20", "--length", "0x10"}, "Bytes 0x20-0x2f (16 bytes) of {size} bytes\n"},
      {{"--length", "0"}, "No bytes at 0x0 of {size} bytes\n"},
      {{"--skip", "100000"}, "No bytes at 0x186a0 of {size} bytes\n"},
  };
  for (const Input& input : inputs) {
    const std::string path = dir.write(input.name, input.bytes);
    for (const Window& window : windows) {
      std::string expected = window.line;
      expected.replace(expected.find("{size}"), 6, std::to_string(input.bytes.size()));
      for (const bool stream : {false, true}) {
        for (const char* color : {"--color", "--no-color"}) {
          std::vector<std::string> args = window.flags;
          args.emplace_back(color);
          args.push_back(stream ? "-" : path);
          SCOPED_TRACE(input.name + (stream ? " stream " : " file ") +
                       ::testing::PrintToString(args));
          const ChildResult r =
              runLumo({.args = args, .stdinData = stream ? input.bytes : std::string()});
          ASSERT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(r.out.ends_with(expected))
              << r.out.substr(r.out.rfind('\n', r.out.size() - 2));
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumo::e2e
