/*
 * Compares two inputs as a unified-style dump. openBoth opens both before either is read. Each
 * side then gets its own window, and a stream from that window's start, and writeDiffDump walks
 * the two in step into one shared OutputBuffer. After the dump come the legend's per-side tallies
 * and the size summary when they are shown, then a flush.
 */
#include "app/compare.h"

#include <array>
#include <memory>
#include <string>

#include "app/document.h"
#include "app/window.h"
#include "core/printable_name.h"
#include "render/diff_dump.h"
#include "render/dump_line.h"
#include "render/output.h"

namespace lumo {
namespace {

// "Differences in NAME:" and a line for each structure that holds some.
Status writeTally(const DiffTally& tally, const Document& document, OutputBuffer& out) {
  // A side with no differing structure writes nothing, not even its heading.
  if (tally.entries.empty()) return {};
  std::string text = "Differences in " + escapedName(document.displayName()) + ":\n";
  for (const DiffTally::Entry& entry : tally.entries) {
    const std::string label = document.colormap().label(entry.label);
    text += "  ";
    // Differing bytes outside any labelled structure are counted as "no structure".
    text += label.empty() ? std::string("no structure") : escapedName(label);
    text += ": " + std::to_string(entry.bytes) +
            (entry.bytes == 1 ? " byte differs\n" : " bytes differ\n");
    // Text is handed to out each time it passes 4096 characters, so a tally with many entries is
    // not built whole in one string.
    if (text.size() > 4096) {
      if (Status written = out.append(text); !written) return written;
      text.clear();
    }
  }
  return out.append(text);
}

// Both inputs are opened before either is read, so that one stream under
// two names ("-" and /dev/stdin) is found by what it is and refused: each
// side would take bytes from the other. One plain file may be compared with
// itself, since it is read by position.
std::array<RunResult<Document>, 2> openBoth(const std::string& file, const std::string& other,
                                            const Options& options) {
  RunResult<platform::InputSource> first = openInput(file);
  // On failure both elements hold the same error, so the caller's check of the first document
  // reports it.
  if (!first) return {first.error(), first.error()};
  RunResult<platform::InputSource> second = openInput(other);
  if (!second) return {second.error(), second.error()};
  const bool bothFiles = first->regularFile() && second->regularFile();
  // One plain file on both sides is allowed. Any other object seen twice, such as standard input
  // under two names, is refused.
  if (first->sameObjectAs(*second) && !bothFiles) {
    const RunError error = failed(ErrorMessage::BothStandardInput);
    return {error, error};
  }
  return {openDocument(std::move(*first), file, options, false),
          openDocument(std::move(*second), other, options, false)};
}

}  // namespace

RunStatus compareFiles(const Args& args, const Options& options) {
  if (!args.file) return failed(ErrorMessage::NoFileSpecified);
  std::array<RunResult<Document>, 2> documents = openBoth(*args.file, *args.diff, options);
  std::array<DumpWindow, 2> windows{};
  // Sides are checked in order, so the first document's open or window error is reported before
  // the second's.
  for (std::size_t s = 0; s < 2; ++s) {
    if (!documents[s]) return documents[s].error();
    RunResult<DumpWindow> window = windowOf(*documents[s], options, SectionPolicy::Compare);
    if (!window) return window.error();
    windows[s] = *window;
  }
  const std::unique_ptr<InputStream> first = documents[0]->streamFrom(windows[0].start);
  const std::unique_ptr<InputStream> second = documents[1]->streamFrom(windows[1].start);
  const DumpOptions shown = effectiveOptions(options);
  StdoutSink sink;
  OutputBuffer out(sink);
  // The signs' sides named first, as diff -u names them.
  const std::array<std::string, 2> names = {printableName(documents[0]->displayName()),
                                            printableName(documents[1]->displayName())};
  if (Status written = out.append("--- " + names[0] + "\n+++ " + names[1] + "\n"); !written) {
    return writeFailure(written.failure());
  }
  const DiffResult result = writeDiffDump({*first, documents[0]->colormap(), windows[0], names[0]},
                                          {*second, documents[1]->colormap(), windows[1], names[1]},
                                          options, out, shown.legend);
  // A write failure is reported before any read failure, and the first side's read failure before
  // the second's.
  if (!result.written) return writeFailure(result.written.failure());
  for (std::size_t s = 0; s < 2; ++s) {
    if (!result.read[s]) return readFailure(result.read[s].failure(), documents[s]->displayName());
  }
  if (shown.legend) {
    for (std::size_t s = 0; s < 2; ++s) {
      if (Status written = writeTally(result.tallies[s], *documents[s], out); !written) {
        return writeFailure(written.failure());
      }
    }
  }
  if (shown.show_size) {
    if (Status written = out.append(diffSummaryText(result.summary)); !written) {
      return writeFailure(written.failure());
    }
  }
  // Text still buffered is written here, and a failure there is reported like any other write.
  if (Status flushed = out.flush(); !flushed) return writeFailure(flushed.failure());
  return {};
}

}  // namespace lumo
