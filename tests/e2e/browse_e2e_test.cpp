// --browse refused before it takes the terminal: other modes' flags, no
// file, and a standard output that is no terminal.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

// One refusal: the command line, and the exact error it must print; the name also names the test
// instance.
struct BrowseCase {
  std::string name;
  std::vector<std::string> args;
  std::string err;
};

class BrowseRefused : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseRefused, NamesWhy) {
  // The cases that name a file name /bin/true, so without it they could be refused for another
  // reason.
  if (::access("/bin/true", R_OK) != 0) GTEST_SKIP() << "/bin/true is missing";
  // Only the arguments are set here; the error expected in OutputIsAPipe shows that the output it
  // gets is not a terminal.
  const ChildResult r = runLumo({.args = GetParam().args});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.status, 1);
}

// The expected errors show which check wins. Each flag conflict is reported instead of the
// terminal check. WithRaw and WithLength name `--browse` first even where the other flag comes
// before it on the command line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseRefused,
    ::testing::Values(
        BrowseCase{"OutputIsAPipe",
                   {"/bin/true", "--browse"},
                   "error: `--browse` needs a terminal: standard output is not one\n"},
        BrowseCase{"WithRaw",
                   {"--raw", "/bin/true", "--browse"},
                   "error: `--browse` and `--raw` are mutually exclusive\n"},
        BrowseCase{"WithList",
                   {"/bin/true", "--browse", "--list"},
                   "error: `--browse` and `--list` are mutually exclusive\n"},
        BrowseCase{"WithDiff",
                   {"/bin/true", "--browse", "--diff", "/bin/true"},
                   "error: `--browse` and `--diff` are mutually exclusive\n"},
        BrowseCase{"WithLength",
                   {"/bin/true", "--length", "16", "--browse"},
                   "error: `--browse` and `--length` are mutually exclusive\n"},
        BrowseCase{"Twice",
                   {"/bin/true", "--browse", "--browse"},
                   "error: `--browse` specified multiple times\n"},
        BrowseCase{"NoFile", {"--browse"}, "error: no file specified\n"}),
    [](const ::testing::TestParamInfo<BrowseCase>& param_info) { return param_info.param.name; });

// Standard output a terminal, but the process in a session of its own,
// without a controlling terminal to read keys from.
TEST(Browse, RefusedWithoutAControllingTerminal) {
  // `setsid -w` runs the binary in a new session and waits for it, so the binary's exit status
  // becomes setsid's.
  if (::access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid is missing";
  // Sink::Terminal gives standard output a pseudo-terminal from openpty, so the output check
  // passes and only the missing controlling terminal is left to refuse.
  const ChildResult r =
      runChild("/usr/bin/setsid",
               {.args = {"-w", LUMO_BINARY, "--browse", "/bin/true"}, .out = Sink::Terminal});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: `--browse` needs a terminal: the process has no controlling terminal\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace lumo::e2e
