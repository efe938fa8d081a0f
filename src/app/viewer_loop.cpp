/*
 * Runs the interactive viewer: runViewer opens the terminal, hands it to a ViewerLoop and closes
 * it whatever the loop returns. Each turn draws the frame, reads input, decodes terminal bytes and
 * console records into events and applies them to the ViewState; a search in progress advances one
 * piece per turn. Opening, size, draw and read failures become NeedsTerminal errors naming
 * "browse", except end of stream.
 */
#include "app/viewer_loop.h"

#include <vector>

#include "platform/terminal.h"
#include "screen/frame_writer.h"
#include "term/console_decoder.h"
#include "term/vt_decoder.h"
#include "viewer/search_commands.h"
#include "viewer/structure_tree.h"
#include "viewer/view_commands.h"
#include "viewer/view_frame.h"

namespace lumo {
namespace {

// How long the rest of an escape sequence may take before a lone Esc is
// the Escape key.
constexpr int kEscapeWaitMilliseconds = 30;
constexpr int kWaitForever = -1;

RunError terminalFailure(Failure failure) {
  return failed(ErrorMessage::NeedsTerminal, "browse", failureName(failure));
}

// Without a controlling terminal there is nowhere to read keys from.
RunError openFailure(Failure failure) {
  // FileNotFound on opening is reported as a missing controlling terminal instead of by its
  // failure name.
  if (failure == Failure::FileNotFound) {
    return failed(ErrorMessage::NeedsTerminal, "browse", "the process has no controlling terminal");
  }
  return terminalFailure(failure);
}

class ViewerLoop {
 public:
  ViewerLoop(platform::Terminal& terminal, ViewSource& source, const ViewLook& look)
      : terminal_(terminal), source_(source), look_(look) {}

  RunStatus run(std::uint64_t cursor) {
    Result<platform::TerminalSize> size = terminal_.size();
    if (!size) return terminalFailure(size.failure());
    state_ = openView(source_.size(), cursor, size->columns, size->rows);
    while (!state_.quit) {
      if (Status drawn = draw(); !drawn) return terminalFailure(drawn.failure());
      // The request is cleared before suspending so it is taken once, after the frame of this turn
      // has been drawn.
      if (state_.suspend) {
        state_.suspend = false;
        terminal_.suspend();
      }
      Result<platform::TerminalInput> input = terminal_.read(waitMilliseconds());
      // End of stream on the terminal ends the viewer with success; any other read failure ends it
      // with a terminal failure.
      if (!input)
        return input.failure() == Failure::EndOfStream ? RunStatus{}
                                                       : terminalFailure(input.failure());
      if (RunStatus taken = take(*input); !taken) return taken;
      // A search runs a piece between two looks at the keys.
      if (!state_.quit && state_.search) {
        continueSearch(state_, source_);
        if (!state_.search) followCursorInTree(state_, source_);
      }
    }
    return {};
  }

 private:
  int waitMilliseconds() const {
    // While a partial escape sequence waits, the read times out after 30 ms so a lone Esc can be
    // flushed; during a search the read does not wait, so search pieces keep running.
    if (decoder_.waiting()) return kEscapeWaitMilliseconds;
    return state_.search ? 0 : kWaitForever;
  }

  Status draw() {
    if (state_.redraw) {
      state_.redraw = false;
      writer_.invalidate();
    }
    const std::string bytes = writer_.render(drawView(state_, source_, look_));
    return bytes.empty() ? Status{} : terminal_.write(bytes);
  }

  RunStatus take(const platform::TerminalInput& input) {
    std::vector<term::InputEvent> events;
    decoder_.feed(input.bytes, events);
    for (const ConsoleRecord& record : input.records) console_.feed(record, events);
    const bool nothing = input.bytes.empty() && input.records.empty();
    // A read that brought nothing while an escape is pending is that timeout: the decoder flushes
    // what it holds, which makes a lone Esc the Escape key.
    if (nothing && decoder_.waiting()) decoder_.flush(events);
    if (input.redraw) writer_.invalidate();
    // A reported resize is laid out before the events of the same read are handled.
    if (input.resized) {
      if (RunStatus laid_out = resized(); !laid_out) return laid_out;
    }
    for (const term::InputEvent& event : events) {
      if (RunStatus handled = handle(event); !handled) return handled;
      if (state_.quit) break;
    }
    return {};
  }

  RunStatus handle(const term::InputEvent& event) {
    switch (event.kind) {
      case term::EventKind::Key: handleKey(state_, event.key, source_); break;
      case term::EventKind::Resize: return resized();
      case term::EventKind::Mouse: handleMouse(state_, event.mouse, source_); break;
    }
    return {};
  }

  RunStatus resized() {
    Result<platform::TerminalSize> size = terminal_.size();
    if (!size) return terminalFailure(size.failure());
    resize(state_, size->columns, size->rows);
    return {};
  }

  platform::Terminal& terminal_;
  ViewSource& source_;
  const ViewLook& look_;
  ViewState state_;
  screen::FrameWriter writer_;
  term::VtDecoder decoder_;
  term::ConsoleDecoder console_;
};

}  // namespace

RunStatus runViewer(ViewSource& source, std::uint64_t cursor, const ViewLook& look) {
  Result<platform::Terminal> terminal = platform::Terminal::open();
  if (!terminal) return openFailure(terminal.failure());
  RunStatus done = ViewerLoop(*terminal, source, look).run(cursor);
  // Closed after the loop whether it succeeded or failed, before its status is returned.
  terminal->close();
  return done;
}

}  // namespace lumo
