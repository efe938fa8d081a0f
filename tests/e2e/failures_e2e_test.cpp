// Every failure of a run ends with one report on standard error and status 1.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace lumo::e2e {
namespace {

const std::string kColoredPrefix = "\x1b[31m\x1b[1merror\x1b[0m";

TEST(Failures, InputProblemsAreReportedWithThePathAsTyped) {
  TempDir dir;
  dir.write("file", "x");
  dir.write("sub/inner", "x");
  const std::string unreadable = dir.write("secret", "x");
  ::chmod(unreadable.c_str(), 0);
  const bool root = ::geteuid() == 0;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "error: no file specified\n"},
      {{"missing"}, "error: missing not found\n"},
      {{dir.path() + "/nope/x"}, "error: " + dir.path() + "/nope/x not found\n"},
      {{"sub"}, "error: sub is a directory\n"},
      {{"."}, "error: . is a directory\n"},
      {{"file/inner"}, "error: file/inner could not be opened\n"},
      {{std::string("\x1b[2Jodd\x01name")}, "error: \\x1b[2Jodd\\x01name not found\n"},
      {{std::string(5000, 'n')}, "error: " + std::string(5000, 'n') + " could not be opened\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = runLumo({.args = c.args, .cwd = dir.path()});
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  if (!root) {
    ChildResult r = runLumo({.args = {"secret"}, .cwd = dir.path()});
    EXPECT_EQ(r.err, "error: secret could not be opened\n");
  }
}

// Names from outside never bring a control byte to the terminal, wherever
// the message prints them; other bytes stay as typed.
TEST(Failures, NamesArePrintedSafely) {
  TempDir dir;
  const std::string newline = "two\nerror: lines";
  const std::string title = "\x1b]0;owned\x07\x1b[8m";
  dir.write(title + "/inside", "x");
  dir.write(newline, "plain");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{newline + ".missing"}, "error: two\\x0aerror: lines.missing not found\n"},
      {{title}, "error: \\x1b]0;owned\\x07\\x1b[8m is a directory\n"},
      {{"tab\there/x"}, "error: tab\\x09here/x not found\n"},
      {{"gr\xc3\xbc\xc3\x9f"
        "e.bin"},
       "error: gr\xc3\xbc\xc3\x9f"
       "e.bin not found\n"},
      {{"C:\\Users\\me\\x.bin"}, "error: C:\\Users\\me\\x.bin not found\n"},
      {{newline, "--parser", "elf"}, "error: two\\x0aerror: lines does not match parser elf\n"},
      {{"--col\x1b[2Jor"}, "error: invalid flag `--col\\x1b[2Jor`\n"},
      {{"-\r\x7f"}, "error: invalid flag `-\\x0d\\x7f`\n"},
      {{"x", "--parser", "q\noi"}, "error: no parser named q\\x0aoi\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = runLumo({.args = c.args, .cwd = dir.path()});
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// C1 controls (a bare CSI byte, or U+009B as UTF-8), bidirectional
// overrides and isolates and bytes outside valid UTF-8 are escaped wherever
// a name from outside is printed, as the C0 controls are.
TEST(Failures, C1BidiAndInvalidUtf8AreEscapedInEveryName) {
  TempDir dir;
  const std::string csi =
      "x\xc2\x9b"
      "7mINV";
  const std::string bare =
      "x\x9b"
      "7mINV";
  const std::string bidi =
      "a\xe2\x80\xae"
      "b\xe2\x81\xa6"
      "c";
  const std::string csiShown = "x\\xc2\\x9b7mINV";
  const std::string bidiShown = "a\\xe2\\x80\\xaeb\\xe2\\x81\\xa6c";
  const std::string configHome = dir.path() + "/" + bidi;
  dir.write(bidi + "/lumo/config.ziggy", "nonsense");
  dir.write("f", "x");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {{csi}, {}, "error: " + csiShown + " not found\n"},
      {{bare}, {}, "error: x\\x9b7mINV not found\n"},
      {{bidi}, {}, "error: " + bidiShown + " is a directory\n"},
      {{"\xff\xfe.bin"}, {}, "error: \\xff\\xfe.bin not found\n"},
      {{"f", "--parser", csi}, {}, "error: no parser named " + csiShown + "\n"},
      {{"f", "--skip", bidi},
       {},
       "error: `--skip` value `" + bidiShown +
           "` is not a byte count (accepted: 4096, 0x1000, 4K or 4KiB = 4096, 4KB = 4000, "
           "likewise M, G, T)\n"},
      {{"f", "--length", "1" + csi},
       {},
       "error: `--length` value `1" + csiShown +
           "` is not a byte count (accepted: 4096, 0x1000, 4K or 4KiB = 4096, 4KB = 4000, "
           "likewise M, G, T)\n"},
      {{"--" + bidi}, {}, "error: invalid flag `--" + bidiShown + "`\n"},
      {{"--skip=" + csi},
       {},
       "error: invalid flag `--skip=" + csiShown + "`; write `--skip " + csiShown + "`\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ChildResult r = runLumo({.args = c.args, .cwd = dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The configuration file's path, from the environment.
  const ChildResult config = runLumo({.args = {"f"},
                                      .env = {"HOME=/nonexistent", "XDG_CONFIG_HOME=" + configHome},
                                      .cwd = dir.path()});
  EXPECT_EQ(config.status, 1);
  EXPECT_EQ(config.err.find("\xe2\x80\xae"), std::string::npos) << config.err;
  EXPECT_NE(config.err.find(dir.path() + "/" + bidiShown + "/lumo/config.ziggy:1:9\n"),
            std::string::npos)
      << config.err;

  // Names read from the file: the text list escapes every byte outside
  // printable ASCII, and JSON writes the controls as their code points.
  const std::string elf = dir.path() + "/renamed";
  const ChildResult copied =
      runChild("/usr/bin/objcopy",
               {.args = {"--rename-section", ".interp=" + bidi + csi + "\x9b", "/bin/true", elf}});
  if (copied.status != 0) GTEST_SKIP() << "objcopy cannot rename a section: " << copied.err;
  const ChildResult json = runLumo({.args = {elf, "--list", "--json"}});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find(R"("name": "a\u202eb\u2066cx\u009b7mINV\u009b")"), std::string::npos)
      << json.out;
  const ChildResult list = runLumo({.args = {elf, "--list", "--no-color"}});
  // The middle of a long label may be cut to fit a line; its end stays.
  EXPECT_NE(list.out.find(csiShown + "\\x9b"), std::string::npos) << list.out;
  for (const ChildResult* r : {&json, &list}) {
    EXPECT_EQ(r->out.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_EQ(r->out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(r->out.find('\x9b'), std::string::npos);
  }
}

// One stream cannot be compared with itself under two names: the inputs are
// told apart by what they are, not by how they are written. A file given
// twice is read by position and compares as identical.
TEST(Failures, DiffOfOneStreamUnderTwoNames) {
  TempDir dir;
  const std::string file = dir.write("f", std::string(100, 'x'));
  const std::string refused = "error: `--diff` and the file cannot both be standard input\n";
  struct Case {
    std::vector<std::string> args;
    bool fromFile;  // standard input redirected from the file, else a pipe
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{"-", "--diff", "-"}, false, "", refused, 1},
      {{"-", "--diff", "/dev/stdin"}, false, "", refused, 1},
      {{"/dev/stdin", "--diff", "-"}, false, "", refused, 1},
      {{"/dev/stdin", "--diff", "/dev/fd/0"}, false, "", refused, 1},
      {{"-", "--diff", "-"}, true, "", refused, 1},
      {{file, "--diff", file},
       true,
       "--- " + file + "\n+++ " + file +
           "\n... 7 identical lines ...\nFiles are identical: 100 bytes\n",
       "",
       0},
      {{file, "--diff", dir.path() + "/./f"},
       false,
       "--- " + file + "\n+++ " + dir.path() +
           "/./f\n... 7 identical lines ...\nFiles are identical: 100 bytes\n",
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " --diff " + c.args[2]);
    ChildSpec spec{.args = c.args};
    if (c.fromFile) {
      spec.stdinFile = file;
    } else {
      spec.stdinData = std::string(70000, 'y');
    }
    const ChildResult r = runLumo(spec);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(Failures, PrefixIsColoredOnlyWhenStandardErrorIsATerminal) {
  ChildResult onTerminal = runLumo({.args = {"missing"}, .err = Sink::Terminal});
  EXPECT_EQ(onTerminal.status, 1);
  EXPECT_EQ(onTerminal.err, kColoredPrefix + ": missing not found\n");

  // Standard output on a terminal does not color standard error's prefix.
  ChildResult outOnTerminal = runLumo({.args = {"missing"}, .out = Sink::Terminal});
  EXPECT_EQ(outOnTerminal.err, "error: missing not found\n");
}

TEST(Failures, WriteFailuresOfTheDump) {
  TempDir dir;
  std::string path = dir.write("data", std::string(100, 'a'));

  ChildResult full = runLumo({.args = {path}, .out = Sink::DevFull});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "error: Error writing to stdout: NoSpaceLeft\n");

  ChildResult closed = runLumo({.args = {path}, .out = Sink::Closed});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "error: Error writing to stdout: NotOpenForWriting\n");
}

TEST(Failures, ReaderGoneMidDumpIsABrokenPipe) {
  TempDir dir;
  // Every line differs, so nothing collapses and the output is large.
  std::string input(8 << 20, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i % 251);
  std::string path = dir.write("big", input);
  ChildResult r = runLumo({.args = {path}, .out = Sink::EarlyClose, .closeAfter = 72});
  EXPECT_EQ(r.signal, 0) << "killed by a signal instead of reporting";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: Broken pipe\n");
  EXPECT_EQ(r.out, "00000000 | 0001 0203 0405 0607 0809 0a0b 0c0d 0e0f | ................ |\n");
}

TEST(Failures, StandardInputThatIsADirectory) {
  TempDir dir;
  ChildResult r = runLumo({.args = {"-"}, .stdinFile = dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: <stdin> is a directory\n");
}

}  // namespace
}  // namespace lumo::e2e
