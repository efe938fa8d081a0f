#include "cli/byte_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"

namespace lumo {
namespace {

using Problem = ParsedByteCount::Problem;

struct CountCase {
  std::string text;
  std::uint64_t value = 0;
  bool from_end = false;
  Problem problem = Problem::None;
};

constexpr std::uint64_t kKi = 1024;
constexpr std::uint64_t kMi = kKi * kKi;
constexpr std::uint64_t kGi = kMi * kKi;
constexpr std::uint64_t kTi = kGi * kKi;

// The units mirror `head -c` of GNU coreutils: K, k, M, m, G and T alone or
// with "iB" are powers of 1024, with "B" powers of 1000; g, t, "b" and "kb"
// are refused there too.
TEST(ParseByteCount, ReadsDecimalHexUnitsAndSign) {
  const std::vector<CountCase> cases = {
      {"0", 0},
      {"4096", 4096},
      {"0x1003", 0x1003},
      {"0XfF", 255},
      {"-512", 512, true},
      {"-0x10", 16, true},
      {"3K", 3 * kKi},
      {"3k", 3 * kKi},
      {"3KiB", 3 * kKi},
      {"3kiB", 3 * kKi},
      {"3KB", 3000},
      {"3kB", 3000},
      {"3M", 3 * kMi},
      {"3m", 3 * kMi},
      {"3MiB", 3 * kMi},
      {"3MB", 3000000},
      {"3mB", 3000000},
      {"3G", 3 * kGi},
      {"3GiB", 3 * kGi},
      {"3GB", 3000000000},
      {"3T", 3 * kTi},
      {"3TiB", 3 * kTi},
      {"3TB", 3000000000000},
      {"-2K", 2048, true},
      {"0x10KiB", 16 * kKi},
      {"0x10K", 16 * kKi},
      {"18446744073709551615", UINT64_MAX},
      {"16777215TiB", 16777215 * kTi},
      // Not byte counts.
      {"", 0, false, Problem::NotACount},
      {"-", 0, true, Problem::NotACount},
      {"0x", 0, false, Problem::NotACount},
      {"0xK", 0, false, Problem::NotACount},
      {"K", 0, false, Problem::NotACount},
      {"KiB", 0, false, Problem::NotACount},
      {"12x", 0, false, Problem::NotACount},
      {"4 KiB", 0, false, Problem::NotACount},
      {"4kib", 0, false, Problem::NotACount},
      {"4kb", 0, false, Problem::NotACount},
      {"3g", 0, false, Problem::NotACount},
      {"3t", 0, false, Problem::NotACount},
      {"3B", 0, false, Problem::NotACount},
      {"3iB", 0, false, Problem::NotACount},
      {"3Ki", 0, false, Problem::NotACount},
      {"3KK", 0, false, Problem::NotACount},
      {"+4", 0, false, Problem::NotACount},
      {"--4", 0, true, Problem::NotACount},
      {"1.5MiB", 0, false, Problem::NotACount},
      {"99999999999999999999x", 0, false, Problem::NotACount},
      // Well formed, past 2^64 - 1.
      {"18446744073709551616", 0, false, Problem::TooLarge},
      {"0x10000000000000000", 0, false, Problem::TooLarge},
      {"17179869184GiB", 0, false, Problem::TooLarge},  // 2^64
      {"99999999999GiB", 0, false, Problem::TooLarge},
      {"16777216TiB", 0, false, Problem::TooLarge},
      {"-99999999999999999999", 0, true, Problem::TooLarge},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    const ParsedByteCount parsed = parseByteCount(c.text);
    EXPECT_EQ(parsed.problem, c.problem);
    EXPECT_EQ(parsed.count, (ByteCount{c.value, c.from_end}));
  }
}

TEST(ClassifyArgs, WindowFlagsTakeTheirValues) {
  ArgsOutcome outcome =
      classifyArgs({"f", "--skip", "-0x20", "--length", "16", "--section", ".text", "--legend"});
  ASSERT_EQ(outcome.action, ArgsOutcome::Action::Run);
  EXPECT_EQ(outcome.args.window.skip, (ByteCount{0x20, true}));
  EXPECT_EQ(outcome.args.window.length, (ByteCount{16, false}));
  EXPECT_EQ(outcome.args.window.section, ".text");
  EXPECT_EQ(outcome.args.legend, true);

  // A trailing option without a value is an error.
  outcome = classifyArgs({"f", "--skip", "1", "--length"});
  EXPECT_EQ(outcome.error, ErrorMessage::MissingValue);

  // After --skip and --length only a number may start with a dash; a section
  // name may be any word that is not one of lumo's long flags.
  outcome = classifyArgs({"f", "--skip", "-x"});
  EXPECT_EQ(outcome.error, ErrorMessage::MissingValue);
  for (const char* name : {"-1", "-x", "-", "--", "-h", "--bogus", "--color=always", ""}) {
    SCOPED_TRACE(name);
    outcome = classifyArgs({"f", "--section", name, "--legend"});
    ASSERT_EQ(outcome.action, ArgsOutcome::Action::Run);
    EXPECT_EQ(outcome.args.window.section, name);
    EXPECT_EQ(outcome.args.legend, true);
  }

  // A bad value counts only after every other argument, as for --parser.
  outcome = classifyArgs({"f", "--skip", "zz", "--bogus"});
  EXPECT_EQ(outcome.error, ErrorMessage::InvalidFlag);
  outcome = classifyArgs({"f", "--skip", "zz", "-h"});
  EXPECT_EQ(outcome.action, ArgsOutcome::Action::Help);
  outcome = classifyArgs({"f", "--skip", "zz"});
  EXPECT_EQ(outcome.error, ErrorMessage::NotAByteCount);
  EXPECT_EQ(outcome.errorFirst, "skip");
  EXPECT_EQ(outcome.errorSecond, "zz");
  outcome = classifyArgs({"f", "--length", "99999999999GiB"});
  EXPECT_EQ(outcome.error, ErrorMessage::ByteCountTooLarge);
  EXPECT_EQ(outcome.errorFirst, "length");
  outcome = classifyArgs({"f", "--length", "-1"});
  EXPECT_EQ(outcome.error, ErrorMessage::NegativeLength);
  EXPECT_EQ(formatMessage(outcome.error, outcome.errorFirst),
            ": `--length` value `-1` is negative\n");
}

}  // namespace
}  // namespace lumo
