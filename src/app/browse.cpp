/*
 * Opens the input for the full-screen viewer, with list set on a copy of the options so that
 * structure names are kept, and places the cursor at the window's start. It needs a file argument
 * and a standard output that is a terminal. A document with a size is viewed through its own
 * access and colormap. A flowing stream is first read whole into memory by holdStream and colored
 * again from all of its bytes.
 */
#include "app/browse.h"

#include <memory>
#include <vector>

#include "app/colorize.h"
#include "app/document.h"
#include "app/document_view_source.h"
#include "app/viewer_loop.h"
#include "app/window.h"
#include "platform/platform.h"
#include "render/input_stream.h"

namespace lumo {
namespace {

// A stream that its document does not hold whole is read to its end, so
// that every byte can be shown, and colored again from all of it.
struct HeldStream {
  // Owns the bytes. access views them, and the viewer's source refers to access and colormap.
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<MemoryAccess> access;
  Colormap colormap;
};

// Reads 64 KiB at a time until a read returns 0. A read failure is reported under the document's
// name. access is built only after the last insert, since an insert may move the vector's storage.
RunResult<HeldStream> holdStream(Document& document, const Options& options) {
  HeldStream held;
  const std::unique_ptr<InputStream> input = document.streamFrom(0);
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  for (;;) {
    const Result<std::size_t> got = input->read(chunk.data(), chunk.size());
    if (!got) return readFailure(got.failure(), document.displayName());
    if (*got == 0) break;
    held.bytes.insert(held.bytes.end(), chunk.begin(),
                      chunk.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  held.access = std::make_unique<MemoryAccess>(held.bytes);
  RunResult<Colormap> colormap = colorize(*held.access, options, document.displayName());
  if (!colormap) return colormap.error();
  held.colormap = std::move(*colormap);
  return held;
}

}  // namespace

RunStatus browse(const Args& args, const Options& options) {
  if (!args.file) return failed(ErrorMessage::NoFileSpecified);
  if (!platform::isTerminal(platform::StdStream::Output)) {
    return failed(ErrorMessage::NeedsTerminal, "browse", "standard output is not one");
  }
  // The viewer names the structures around the cursor, as --list does.
  Options named = options;
  named.list = true;
  RunResult<Document> document = openDocument(*args.file, named, false);
  if (!document) return document.error();
  RunResult<DumpWindow> window = windowOf(*document, options, SectionPolicy::Dump);
  if (!window) return window.error();
  const ViewLook look{options.color, options.uppercase, options.palette};
  // Only a flowing document has no size. An empty file's size of 0 still takes this branch.
  if (document->size()) {
    DocumentViewSource source(document->access(), document->colormap());
    return runViewer(source, window->start, look);
  }
  // Colored with named, like the document itself, so the viewer gets the same names.
  RunResult<HeldStream> held = holdStream(*document, named);
  if (!held) return held.error();
  DocumentViewSource source(*held->access, held->colormap);
  return runViewer(source, window->start, look);
}

}  // namespace lumo
