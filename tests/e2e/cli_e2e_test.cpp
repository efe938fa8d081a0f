// The command line as a user types it: messages, precedence, help, version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace lumo::e2e {
namespace {

// One command line and what lumo must answer with: the exact text on standard error and the exit
// status; standard output is checked separately in each loop.
struct CommandLineCase {
  std::vector<std::string> args;
  std::string err;
  int status;
};

// The directory holds a one-byte file named f, so a relative "f" names an existing file and only
// the arguments decide the outcome.
TEST(CommandLine, ErrorsAndPrecedence) {
  TempDir dir;
  dir.write("f", "x");
  const CommandLineCase cases[] = {
      {{"--parser", "-"}, "error: expected arg string\n", 1},
      {{"--parser", "--color"}, "error: expected arg string\n", 1},
      {{"f", "f"}, "error: multiple files specified\n", 1},
      {{"-", "f"}, "error: multiple files specified\n", 1},
      {{"f", ""}, "error: multiple files specified\n", 1},
      {{"--"}, "error: expected flag\n", 1},
      {{"-x"}, "error: invalid flag `-x`\n", 1},
      {{"-xyz"}, "error: invalid flag `-xyz`\n", 1},
      {{"--colour"}, "error: invalid flag `--colour`\n", 1},
      {{"--color=always"}, "error: invalid flag `--color=always`\n", 1},
      {{"--no-raw"}, "error: invalid flag `--no-raw`\n", 1},
      {{"--no-show-palette"}, "error: invalid flag `--no-show-palette`\n", 1},
      {{"--COLOR"}, "error: invalid flag `--COLOR`\n", 1},
      {{"--color", "--no-color"}, "error: `--color` and `--no-color` are mutually exclusive\n", 1},
      {{"--no-color", "--color"}, "error: `--color` and `--no-color` are mutually exclusive\n", 1},
      {{"--uppercase", "--lowercase"},
       "error: `--uppercase` and `--lowercase` are mutually exclusive\n",
       1},
      {{"--no-size", "--no-size"}, "error: `--no-size` specified multiple times\n", 1},
      {{"--raw", "f", "--raw"}, "error: `--raw` specified multiple times\n", 1},
      {{"--parser", "ELF", "f"}, "error: no parser named ELF\n", 1},
      {{"--parser", "el", "f"}, "error: no parser named el\n", 1},
      // Argument errors and help win over a bad parser name, wherever they stand.
      {{"--parser", "nope", "--bogus"}, "error: invalid flag `--bogus`\n", 1},
      {{"--parser", "nope", "f", "f"}, "error: multiple files specified\n", 1},
      {{"-v", "--bogus"}, "lumo 1.1.0\n", 0},
      {{"--bogus", "-v"}, "error: invalid flag `--bogus`\n", 1},
      {{"--version"}, "lumo 1.1.0\n", 0},
      {{"-version"}, "lumo 1.1.0\n", 0},
      {{"-vfoo"}, "lumo 1.1.0\n", 0},
      // "--parser" as the last argument forces nothing.
      {{"f", "--parser"}, "", 0},
      {{"--parser", "qoi", "f", "--parser"}, "error: f does not match parser qoi\n", 1},
      {{"--parser", "elf", "--parser", "data", "f"}, "", 0},
  };
  // Each case runs in the temporary directory with the default ChildSpec environment, whose HOME
  // points nowhere, so no user configuration can change a message.
  for (const CommandLineCase& c : cases) {
    ChildResult r = runLumo({.args = c.args, .cwd = dir.path()});
    std::string line;
    // The label puts each argument in brackets, so an empty argument such as the one in {"f", ""}
    // still shows up as "[]" when an expectation fails.
    for (const std::string& a : c.args) line += "[" + a + "] ";
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_EQ(r.status, c.status) << line;
    // Standard output must be empty on a failure and also whenever something was printed to
    // standard error, so version output (status 0, text on standard error) never reaches standard
    // output; a successful dump with an empty err is not checked.
    if (c.status == 1 || !c.err.empty()) {
      EXPECT_EQ(r.out, "") << line;
    }
  }
}

// The flags that came after the specified ones: each given twice is an
// error as a switch is, each pair that cannot go together is refused by
// naming both, and an attached value gets a hint.
TEST(CommandLine, NewFlagsRepeatsConflictsAndAttachedValues) {
  // The same one-byte file f is created here, so the file-taking flags below have a real input to
  // reject or accept.
  TempDir dir;
  dir.write("f", "x");
  const CommandLineCase cases[] = {
      {{"f", "--skip", "1", "--skip", "2"}, "error: `--skip` specified multiple times\n", 1},
      {{"f", "--length", "1", "--length", "1"}, "error: `--length` specified multiple times\n", 1},
      {{"f", "--section", "a", "--section", "a"},
       "error: `--section` specified multiple times\n",
       1},
      {{"f", "--diff", "f", "--diff", "f"}, "error: `--diff` specified multiple times\n", 1},
      {{"f", "--list", "--list"}, "error: `--list` specified multiple times\n", 1},
      {{"f", "--legend", "--list"}, "error: `--list` and `--legend` are mutually exclusive\n", 1},
      {{"f", "--raw", "--legend"}, "error: `--legend` and `--raw` are mutually exclusive\n", 1},
      {{"f", "--raw", "--annotate"}, "error: `--annotate` and `--raw` are mutually exclusive\n", 1},
      {{"--show-palette", "--legend"},
       "error: `--legend` and `--show-palette` are mutually exclusive\n",
       1},
      {{"--show-palette", "--skip", "4"},
       "error: `--skip` and `--show-palette` are mutually exclusive\n",
       1},
      {{"f", "--list", "--annotate"},
       "error: `--list` and `--annotate` are mutually exclusive\n",
       1},
      {{"f", "--json"}, "error: `--json` works only with `--list`\n", 1},
      {{"f", "--skip=16"}, "error: invalid flag `--skip=16`; write `--skip 16`\n", 1},
      {{"f", "--section=.text"},
       "error: invalid flag `--section=.text`; write `--section .text`\n",
       1},
      {{"f", "--diff="}, "error: invalid flag `--diff=`; write `--diff `\n", 1},
      // Raw mode from the configuration file meets the same table.
      {{"f", "--list", "{rawconfig}"}, "error: `--list` and `--raw` are mutually exclusive\n", 1},
      {{"f", "--legend", "{rawconfig}"},
       "error: `--legend` and `--raw` are mutually exclusive\n",
       1},
      {{"f", "--no-size", "{rawconfig}"}, "", 0},
      // The old flags keep their messages and their rule.
      {{"f", "--parser=elf"}, "error: invalid flag `--parser=elf`\n", 1},
      {{"f", "--legend=yes"}, "error: invalid flag `--legend=yes`\n", 1},
      {{"--parser", "elf", "--parser", "data", "f"}, "", 0},
  };
  // The raw configuration sits under raw/lumo, so it is found only by the cases that point
  // XDG_CONFIG_HOME at dir/raw; every other case runs with no configuration.
  dir.write("raw/lumo/config.ziggy", ".raw = true\n");
  for (const CommandLineCase& c : cases) {
    ChildSpec spec{.args = c.args, .cwd = dir.path()};
    // "{rawconfig}" is a marker, not an argument: it is dropped before the run and replaced by
    // XDG_CONFIG_HOME, which is added beside the default HOME. Every case has at least one
    // argument, which back() needs. The label still shows the marker because it is built from
    // c.args.
    if (spec.args.back() == "{rawconfig}") {
      spec.args.pop_back();
      spec.env.push_back("XDG_CONFIG_HOME=" + dir.path() + "/raw");
    }
    ChildResult r = runLumo(spec);
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_EQ(r.status, c.status) << line;
    // Only failures are checked for empty output; {"f", "--no-size", "{rawconfig}"} succeeds and
    // prints a dump.
    if (c.status == 1) {
      EXPECT_EQ(r.out, "") << line;
    }
  }
}

TEST(CommandLine, HelpGoesToStandardErrorOnly) {
  TempDir dir;
  // A broken configuration file does not matter: help is answered first.
  dir.write("lumo/config.ziggy", "this is not ziggy");
  // Help is answered wherever -h or --help stands: after a bad parser name, before an invalid
  // flag, and with letters attached as in -hx.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"},
                                             {"--help"},
                                             {"-help"},
                                             {"-hx"},
                                             {"--parser", "nope", "-h"},
                                             {"--raw", "--help", "--bogus"}}) {
    // The environment is replaced entirely, so only XDG_CONFIG_HOME is set; it leads to the broken
    // dir/lumo/config.ziggy that help must ignore.
    ChildResult r = runLumo({.args = args, .env = {"XDG_CONFIG_HOME=" + dir.path()}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The size is asserted first, so the two substr calls below never reach outside a short
    // message.
    ASSERT_GT(r.err.size(), 852u);
    // The first 18 characters are the title line including its newline.
    EXPECT_EQ(r.err.substr(0, 18), "lumo - hex viewer\n");
    // The last 16 characters are the closing line together with the newline that ends the line
    // before it.
    EXPECT_EQ(r.err.substr(r.err.size() - 16), "\nMade by Tovrel\n");
  }
}

TEST(CommandLine, FlagsMayFollowTheFile) {
  TempDir dir;
  // write returns the absolute path, so no cwd is needed for the child to find the file.
  std::string path = dir.write("ab", "ab");
  ChildResult r = runLumo({.args = {path, "--no-offset", "--uppercase", "--no-size"}});
  EXPECT_EQ(r.status, 0);
  // "ab" is the bytes 0x61 0x62, shown as "6162". With the offset column gone, the row starts at
  // the hex column, which is still padded to the width of 16 bytes; the letters-only --uppercase
  // changes nothing here.
  EXPECT_EQ(r.out, "| 6162                                    | ab               |\n");
}

}  // namespace
}  // namespace lumo::e2e
