#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewer/search_pattern.h"
#include "viewer/view_source.h"

namespace lumo {

/// How far a search has come.
enum class SearchStatus : std::uint8_t { Running, Found, Absent };

/// The bytes one step reads: small enough that keys are read again within
/// a few milliseconds, large enough that a step costs little beside them.
inline constexpr std::size_t kSearchPiece = std::size_t{4} << 20;

/// One search over an input, run a piece at a time so that the caller can
/// read keys between pieces. Forward, it looks at the starts from `origin`
/// to the end, then wraps to the starts before `origin`; backward, at the
/// starts before `origin` from the last, then wraps to those from the end
/// down to `origin`. Every start is looked at once; a match may run over
/// the end of a piece.
class SearchRun {
 public:
  SearchRun(SearchPattern pattern, std::uint64_t size, std::uint64_t origin, bool forward,
            std::size_t piece = kSearchPiece);

  /// Looks at up to `piece` more starts, reading their bytes from `source`.
  SearchStatus step(ViewSource& source);

  const SearchPattern& pattern() const { return pattern_; }
  bool forward() const { return forward_; }
  /// Found: the match's offset, and whether the search wrapped to get there.
  std::uint64_t found() const { return found_; }
  bool wrapped() const { return span_ > 0; }
  /// The share of the input looked at, 0 to 100.
  unsigned percent() const;

 private:
  struct Span {
    std::uint64_t from;
    std::uint64_t to;
  };

  bool stepForward(ViewSource& source, Span& span);
  bool stepBackward(ViewSource& source, Span& span);
  bool searchWindow(ViewSource& source, std::uint64_t first, std::uint64_t end);

  SearchPattern pattern_;
  std::uint64_t size_;
  bool forward_;
  std::size_t piece_;
  std::array<Span, 2> spans_{};  // what is left of each, in search order
  std::size_t span_ = 0;
  std::uint64_t looked_ = 0;
  std::uint64_t found_ = 0;
  std::vector<std::uint8_t> window_;
};

}  // namespace lumo
