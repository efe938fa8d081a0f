#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/input_event.h"

namespace lumo::term {

/// Turns the bytes a terminal sends into keys and mouse reports. A
/// sequence split across reads decodes as it would whole; sequences lumo
/// does not use, and the text of a bracketed paste, are dropped without a
/// byte of them read as a key. Never waits: whether a lone Esc was the
/// Escape key is up to the caller, through flush().
class VtDecoder {
 public:
  /// Appends to `out` the events that `bytes` complete.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);

  /// No more bytes came in time: a begun Esc is the Escape key (or Alt-[,
  /// Alt-O); any other begun sequence is dropped.
  void flush(std::vector<InputEvent>& out);

  /// Whether bytes are waiting for the rest of their sequence, so that the
  /// caller should wait only briefly before flush().
  bool waiting() const { return !pending_.empty(); }

 private:
  enum class Mode : std::uint8_t { Normal, Paste, SkipToFinal };
  /// Consumes paste or skipped bytes from `bytes`; returns how many.
  std::size_t skip(std::string_view bytes);

  std::string pending_;
  Mode mode_ = Mode::Normal;
  std::size_t paste_end_matched_ = 0;
};

}  // namespace lumo::term
