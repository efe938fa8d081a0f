// The edges of --list's output: plain data, the width of its lines, the
// case of its offsets and where its styles end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

const std::string kPlainData = "hello world, this is some data\xff\xfe";

// Plain data has no structures: the list says so in one line, JSON gives
// an empty array; from a file and from a pipe alike.
TEST(ListOutput, PlainDataSaysNoFormatWasRecognised) {
  TempDir dir;
  const std::string file = dir.write("plain.bin", kPlainData);
  struct Case {
    std::vector<std::string> args;
    std::string stdinData;
    std::string out;
  };
  const std::string none = "no format recognised: plain data has no structures\n";
  for (const Case& c : std::vector<Case>{
           {{file, "--list"}, "", none},
           {{file, "--list", "--color"}, "", none},
           {{file, "--list", "--skip", "4", "--length", "4"}, "", none},
           {{"-", "--list"}, kPlainData, none},
           {{file, "--list", "--json"}, "", "[]\n"},
           {{"-", "--list", "--json"}, kPlainData, "[]\n"},
       }) {
    SCOPED_TRACE(c.args.back());
    const ChildResult r = runLumo({.args = c.args, .stdinData = c.stdinData});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace lumo::e2e
