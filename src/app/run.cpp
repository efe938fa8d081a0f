#include "app/run.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/browse.h"
#include "app/compare.h"
#include "app/document.h"
#include "app/forward_dump.h"
#include "app/run_error.h"
#include "app/window.h"
#include "cli/args.h"
#include "cli/error_report.h"
#include "cli/flag_conflicts.h"
#include "config/options.h"
#include "core/checked_add.h"
#include "core/printable_name.h"
#include "platform/platform.h"
#include "platform/stderr_report.h"
#include "render/dump.h"
#include "render/dump_line.h"
#include "render/input_stream.h"
#include "render/legend.h"
#include "render/output.h"
#include "render/palette_listing.h"
#include "render/size_footer.h"
#include "render/structure_list.h"
#include "render/structure_map.h"

namespace lumo {
namespace {

RunResult<Options> resolve(const Args& args) {
  Result<Options> options = resolveOptions(args);
  if (options.ok()) return std::move(options).value();
  if (options.failure() == Failure::InvalidConfig) {
    return failed(ErrorMessage::InvalidConfig);
  }
  return failed(ErrorMessage::OptionsFailed);
}

RunStatus listPalette(const Options& options) {
  StdoutSink out;
  if (Status listed = writePaletteListing(options.palette, out); !listed) {
    return failed(ErrorMessage::FailureName, failureName(listed.failure()));
  }
  return {};
}

// A window's size line names the input's size, as for a file: a stream is
// read on to its end after the window, whatever colors it (flowing or held
// whole), so that the line is the same with and without color.
bool readsStreamToEnd(const Options& options) {
  return effectiveOptions(options).show_size && options.window.any();
}

// The dump of a stream colored as it flows.
DumpResult writeFlowing(Document& document, DumpWindow& window, const Options& options,
                        OutputBuffer& out, std::optional<std::uint64_t>& total) {
  const std::unique_ptr<InputStream> input = document.streamFrom(0);
  const LineFormatter formatter(effectiveOptions(options), options.palette);
  const ForwardDumpResult dumped = writeForwardDump(*input, *document.forwardWalk(), formatter, out,
                                                    window, readsStreamToEnd(options));
  total = dumped.total;
  return dumped.dump;
}

// The bytes of `input` that are left, read and counted.
Result<std::uint64_t> countRest(InputStream& input) {
  std::vector<std::uint8_t> block(std::size_t{64} * 1024);
  std::uint64_t count = 0;
  while (true) {
    Result<std::size_t> got = input.read(block.data(), block.size());
    if (!got) return got.failure();
    if (*got == 0) return count;
    count += *got;
  }
}

// The dump of the window, then the legend and the size line the options ask
// for. The size line names the document's size when it is known.
RunStatus writeOutput(Document& document, DumpWindow window, const Options& options) {
  std::optional<std::uint64_t> total = document.size();
  StdoutSink sink;
  OutputBuffer out(sink);
  DumpResult dumped;
  if (document.forwardWalk() != nullptr) {
    dumped = writeFlowing(document, window, options, out, total);
  } else {
    const std::unique_ptr<InputStream> input = document.streamFrom(window.start);
    dumped = writeDump(*input, document.map(), options, out, window);
    // A stream that ended while its skip dropped it gives its size too.
    if (!total) total = input->sizeFoundWhileSkipping();
    if (!total && readsStreamToEnd(options) && reportedFailure(dumped) == DumpFailure::None) {
      const Result<std::uint64_t> rest = countRest(*input);
      if (!rest) return readFailure(rest.failure(), document.displayName());
      total = window.start + dumped.size + *rest;
    }
  }
  switch (reportedFailure(dumped)) {
    case DumpFailure::Write: return writeFailure(dumped.written.failure());
    case DumpFailure::Read: return readFailure(dumped.read.failure(), document.displayName());
    case DumpFailure::None: break;
  }
  const DumpOptions shown = effectiveOptions(options);
  if (shown.legend) {
    const std::uint64_t end = window.start + dumped.size;
    if (Status legend = writeLegend(document.map(), window.start, end, options.palette, shown.color,
                                    out, shown.uppercase);
        !legend) {
      return writeFailure(legend.failure());
    }
  }
  if (shown.show_size) {
    Status footer =
        options.window.any()
            ? out.append(windowFooterText(window.start, dumped.size, total, shown.uppercase))
            : writeSizeFooter(dumped.size, out);
    if (!footer) return writeFailure(footer.failure());
  }
  if (Status flushed = out.flush(); !flushed) return writeFailure(flushed.failure());
  return {};
}

// Open the document, choose the window, write it: each step once, whatever
// the input is.
RunStatus dump(const Args& args, const Options& options) {
  if (!args.file) return failed(ErrorMessage::NoFileSpecified);
  RunResult<Document> document = openDocument(*args.file, options);
  if (!document) return document.error();
  RunResult<DumpWindow> window = windowOf(*document, options, SectionPolicy::Dump);
  if (!window) return window.error();
  return writeOutput(*document, *window, options);
}

// The map of the structures that meet the window, as lines or as JSON.
RunStatus list(const Args& args, const Options& options) {
  if (!args.file) return failed(ErrorMessage::NoFileSpecified);
  RunResult<Document> document = openDocument(*args.file, options);
  if (!document) return document.error();
  RunResult<DumpWindow> window = windowOf(*document, options, SectionPolicy::Dump);
  if (!window) return window.error();
  const StructureMap& map = document->map();
  std::vector<std::uint32_t> shown;
  std::vector<MapStop> stops = map.stops();
  if (options.window.any()) {
    const std::uint64_t end = saturatingAdd(window->start, window->length);
    shown = structuresMeeting(map, window->start, end);
    stops = stopsBefore(map, end);
  } else {
    shown.resize(map.size());
    for (std::uint32_t n = 0; n < map.size(); ++n) shown[n] = n;
  }
  StdoutSink sink;
  OutputBuffer out(sink);
  // Plain data has no structures; an empty list would look like a failure.
  if (!args.json.value_or(false) && document->colormap().byteClasses()) {
    if (Status written = out.append(kNoFormatRecognised); !written) {
      return writeFailure(written.failure());
    }
    if (Status flushed = out.flush(); !flushed) return writeFailure(flushed.failure());
    return {};
  }
  // On a terminal the lines fit its width; to a pipe or a file nothing is cut.
  const ListLayout layout{
      .width = listWidth(platform::terminalColumns(platform::StdStream::Output)),
      .uppercase = options.uppercase};
  // JSON keeps its schema, an array of structures: the stops are left out.
  const Status written =
      args.json.value_or(false)
          ? writeStructureJson(map, shown, out)
          : writeStructureList(map, shown, options.palette, effectiveOptions(options).color, out,
                               {}, stops, layout);
  if (!written) return writeFailure(written.failure());
  if (Status flushed = out.flush(); !flushed) return writeFailure(flushed.failure());
  return {};
}

// The configuration file may turn raw mode on, which the command line's
// check could not see; the same table decides, naming --raw.
RunStatus configuredRawConflict(const Args& args, const Options& options) {
  if (!options.raw || args.raw) return {};
  Args withRaw = args;
  withRaw.raw = true;
  if (std::optional<FlagConflict> conflict = firstConflict(withRaw)) {
    return failed(conflict->message, conflict->first, conflict->second);
  }
  return {};
}

RunStatus runWith(int argc, char** argv) {
  const Args args = parseArgs(platform::commandLineArguments(argc, argv));
  RunResult<Options> options = resolve(args);
  if (!options) return options.error();
  // The flags that cannot go together were refused with the arguments.
  if (RunStatus conflict = configuredRawConflict(args, *options); !conflict) return conflict;
  // The viewer takes the terminal, and gives it back, itself.
  if (args.browse.value_or(false)) return browse(args, *options);
  const bool listing = args.show_palette.value_or(false);
  // From here on escape sequences may reach standard output; an interrupt
  // must not leave the terminal inside one.
  if (listing || (options->color && !options->raw)) platform::restoreTerminalOnInterrupt();
  if (options->list) return list(args, *options);
  if (args.diff) return compareFiles(args, *options);
  if (listing) return listPalette(*options);
  return dump(args, *options);
}

}  // namespace

void run(int argc, char** argv) {
  platform::prepareProcess();
  RunStatus done;
  try {
    done = runWith(argc, argv);
  } catch (const std::bad_alloc&) {
    // Small allocations (argument strings, messages) throw; the large ones
    // report OutOfMemory as values.
    done = failed(ErrorMessage::OutOfMemory);
  }
  if (done.ok()) platform::exitProcess(0);
  const RunError& error = done.error();
  writeReport(formatMessage(error.message, error.first, error.second));
  platform::exitProcess(error.status);
}

}  // namespace lumo
