/*
 * Turns one of the catalogued fatal messages and up to two values into report text, and ends the
 * run with that report. messageFormat maps each enumerator to a format string with "{s}"
 * placeholders. formatMessage passes both values through printableName and then fills the
 * placeholders from left to right. fatal writes the filled text with writeReport and exits with
 * status 1.
 */
#include "cli/error_report.h"

#include <array>

#include "core/printable_name.h"
#include "platform/platform.h"
#include "platform/stderr_report.h"

namespace lumo {
namespace {

// A switch, not a table, so that a message without a text fails the build.
constexpr std::string_view messageFormat(ErrorMessage message) {
  switch (message) {
    case ErrorMessage::OutOfMemory: return ": Out of memory\n";
    case ErrorMessage::InvalidConfig: return ": Invalid config found\n";
    case ErrorMessage::OptionsFailed: return ": Error getting options and config file\n";
    case ErrorMessage::FailureName: return ": {s}\n";
    case ErrorMessage::NoFileSpecified: return ": no file specified\n";
    case ErrorMessage::NotFound: return ": {s} not found\n";
    case ErrorMessage::IsDirectory: return ": {s} is a directory\n";
    case ErrorMessage::CouldNotOpen: return ": {s} could not be opened\n";
    case ErrorMessage::CannotRead: return ": Cannot read {s}\n";
    case ErrorMessage::NonMatchingParser: return ": {s} does not match parser {s}\n";
    case ErrorMessage::BrokenPipe: return ": Broken pipe\n";
    case ErrorMessage::WriteFailed: return ": Error writing to stdout: {s}\n";
    case ErrorMessage::ExpectedArgString: return ": expected arg string\n";
    case ErrorMessage::ExpectedFlag: return ": expected flag\n";
    case ErrorMessage::MutuallyExclusive: return ": `--{s}` and `--{s}` are mutually exclusive\n";
    case ErrorMessage::SpecifiedMultipleTimes: return ": `--{s}` specified multiple times\n";
    case ErrorMessage::InvalidFlag: return ": invalid flag `{s}`\n";
    case ErrorMessage::InvalidFlagWithValue: return ": invalid flag `{s}`; write `{s}`\n";
    case ErrorMessage::MultipleFiles: return ": multiple files specified\n";
    case ErrorMessage::NoParserNamed: return ": no parser named {s}\n";
    case ErrorMessage::NotAByteCount:
      return ": `--{s}` value `{s}` is not a byte count (accepted: 4096, 0x1000, 4K or 4KiB = "
             "4096, 4KB = 4000, likewise M, G, T)\n";
    case ErrorMessage::ByteCountTooLarge: return ": `--{s}` value `{s}` is too large\n";
    case ErrorMessage::NegativeLength: return ": `--length` value `{s}` is negative\n";
    case ErrorMessage::SkipFromEndOfStream:
      return ": `--skip` from the end needs a file, not {s}\n";
    case ErrorMessage::NoNamedSections: return ": {s} has no named sections\n";
    case ErrorMessage::NoSectionNamed: return ": no section named {s} (sections: {s})\n";
    case ErrorMessage::MissingValue: return ": `--{s}` needs {s}\n";
    case ErrorMessage::NoSectionNamedIn: return ": no section named {s} in {s}\n";
    case ErrorMessage::BothStandardInput:
      return ": `--diff` and the file cannot both be standard input\n";
    case ErrorMessage::WorksOnlyWith: return ": `--{s}` works only with `--{s}`\n";
    case ErrorMessage::NoStructureNumbered:
      return ": no structure numbered {s} (`--list` shows {s})\n";
    case ErrorMessage::AmbiguousSection: return ": more than one section named {s}: {s}\n";
    case ErrorMessage::SectionWithoutBytes: return ": section {s} has no bytes in the file\n";
    case ErrorMessage::NeedsTerminal: return ": `--{s}` needs a terminal: {s}\n";
  }
  // Reached only for a number that is none of the enumerators, since every enumerator has a case
  // above; such a message prints the first value alone.
  return ": {s}\n";
}

}  // namespace

std::string formatMessage(ErrorMessage message, std::string_view first, std::string_view second) {
  std::string_view format = messageFormat(message);
  // Every value that a message prints is a name from outside or a fixed
  // word; the names are made safe here, where they all enter.
  const std::array<std::string, 2> values = {printableName(first), printableName(second)};
  std::string text;
  // The filled text is never longer than the format plus both values, because each "{s}" it drops
  // is three bytes, so this one reservation covers every append below.
  text.reserve(format.size() + values[0].size() + values[1].size());
  std::size_t next = 0;
  constexpr std::string_view kPlaceholder = "{s}";
  // Each pass copies the format up to the next placeholder, then the next unused value, and drops
  // both from the format. With NonMatchingParser, "a.png" and "qoi": pass one appends ": " and
  // "a.png"; pass two appends " does not match parser " and "qoi"; pass three finds no
  // placeholder, appends "\n" and stops.
  while (!format.empty()) {
    std::size_t at = format.find(kPlaceholder);
    text.append(format.substr(0, at));
    // With no placeholder left, substr(0, npos) has already appended the whole rest of the format.
    if (at == std::string_view::npos) break;
    // A value that its format never asks for is simply not printed, as with the empty default
    // values; a placeholder past the second value would print nothing.
    if (next < values.size()) text.append(values[next++]);
    format.remove_prefix(at + kPlaceholder.size());
  }
  return text;
}

void fatal(ErrorMessage message, std::string_view first, std::string_view second) {
  // The whole report is written before the process ends, so nothing after this call runs.
  writeReport(formatMessage(message, first, second));
  platform::exitProcess(1);
}

}  // namespace lumo
