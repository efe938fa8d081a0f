/*
 * Runs a search in bounded steps over two spans: the starts after the origin and the starts before
 * it, ordered by direction. Each step takes up to piece starts from the current span, reads their
 * bytes plus enough extra for a match that runs past them, and searches that window. wrapped and
 * percent follow from how far the spans have been consumed.
 */
#include "viewer/search_run.h"

#include <algorithm>

namespace lumo {

SearchRun::SearchRun(SearchPattern pattern, std::uint64_t size, std::uint64_t origin, bool forward,
                     std::size_t piece)
    : pattern_(std::move(pattern)),
      size_(size),
      forward_(forward),
      piece_(std::max<std::size_t>(piece, 1)) {
  // piece is at least 1, so every step advances. The origin is clamped to size, so size 14 and
  // origin 3 forward give [3,14) then [0,3).
  origin = std::min(origin, size);
  if (forward) {
    spans_ = {Span{origin, size}, Span{0, origin}};
  } else {
    spans_ = {Span{0, origin}, Span{origin, size}};
  }
}

unsigned SearchRun::percent() const {
  if (size_ == 0) return 100;
  return static_cast<unsigned>(100.0 * static_cast<double>(looked_) / static_cast<double>(size_));
}

SearchStatus SearchRun::step(ViewSource& source) {
  while (span_ < spans_.size() && spans_[span_].from == spans_[span_].to) ++span_;
  if (span_ == spans_.size()) return SearchStatus::Absent;
  Span& span = spans_[span_];
  const bool hit = forward_ ? stepForward(source, span) : stepBackward(source, span);
  return hit ? SearchStatus::Found : SearchStatus::Running;
}

bool SearchRun::stepForward(ViewSource& source, Span& span) {
  const std::uint64_t end = span.from + std::min<std::uint64_t>(piece_, span.to - span.from);
  const bool hit = searchWindow(source, span.from, end);
  span.from = end;
  return hit;
}

bool SearchRun::stepBackward(ViewSource& source, Span& span) {
  const std::uint64_t first = span.to - std::min<std::uint64_t>(piece_, span.to - span.from);
  const bool hit = searchWindow(source, first, span.to);
  span.to = first;
  return hit;
}

// Reads the bytes of the matches that start in [first, end) and looks for
// one: the first going forward, the last going backward.
bool SearchRun::searchWindow(ViewSource& source, std::uint64_t first, std::uint64_t end) {
  // looked_ counts starts, not bytes read, so percent reaches 100 exactly when both spans are
  // spent.
  looked_ += end - first;
  const std::uint64_t reach = pattern_.size() > 0 ? pattern_.size() - 1 : 0;
  // The extra size - 1 bytes, clipped at the input's end, let the last start of the window be
  // checked whole. A 3-byte pattern with starts 4 and 5 reads bytes 4 to 7.
  const std::uint64_t tail = std::min<std::uint64_t>(reach, size_ - end);
  window_.resize(static_cast<std::size_t>(end - first + tail));
  window_.resize(source.read(first, window_.data(), window_.size()));
  const auto starts = static_cast<std::size_t>(end - first);
  const std::optional<std::size_t> at =
      forward_ ? findFirst(pattern_, window_, 0, starts) : findLast(pattern_, window_, 0, starts);
  if (at) found_ = first + *at;
  return at.has_value();
}

}  // namespace lumo
