#include "term/vt_decoder.h"

#include "term/vt_step.h"

namespace lumo::term {
namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

std::size_t VtDecoder::skip(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && mode_ != Mode::Normal) {
    const char c = bytes[i];
    if (mode_ == Mode::SkipToFinal) {
      // An Esc begins the next sequence: the long one was cut short.
      if (c == '\x1b') {
        mode_ = Mode::Normal;
        break;
      }
      if (c >= 0x40 && c <= 0x7e) mode_ = Mode::Normal;
    } else if (c == kPasteEnd[paste_end_matched_]) {
      if (++paste_end_matched_ == kPasteEnd.size()) mode_ = Mode::Normal;
    } else {
      // The end marker holds one Esc, at its start, so a mismatch restarts
      // the match at this byte.
      paste_end_matched_ = c == kPasteEnd[0] ? 1 : 0;
    }
    ++i;
  }
  return i;
}

void VtDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (mode_ != Mode::Normal) {
      at += skip(std::string_view(pending_).substr(at));
      continue;
    }
    const VtStep step = decodeVtStep(std::string_view(pending_).substr(at));
    if (step.outcome == VtStep::Outcome::NeedMore) break;
    at += step.consumed;
    if (step.outcome == VtStep::Outcome::Event) out.push_back(step.event);
    if (step.outcome == VtStep::Outcome::PasteStart) {
      mode_ = Mode::Paste;
      paste_end_matched_ = 0;
    }
    if (step.outcome == VtStep::Outcome::LongSequence) mode_ = Mode::SkipToFinal;
  }
  pending_.erase(0, at);
}

void VtDecoder::flush(std::vector<InputEvent>& out) {
  // A pause ends an overlong sequence; a paste goes on to its end marker.
  if (mode_ == Mode::SkipToFinal) mode_ = Mode::Normal;
  if (pending_.empty()) return;
  const VtStep step = decodeVtTimeout(pending_);
  if (step.outcome == VtStep::Outcome::Event) out.push_back(step.event);
  pending_.clear();
}

}  // namespace lumo::term
