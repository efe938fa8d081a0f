#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "term/input_event.h"

namespace lumo::term {

/// A sequence from the terminal that has no final byte after this many
/// bytes is not one the decoder knows: it is dropped up to its final byte.
inline constexpr std::size_t kMaxSequence = 32;

/// What the bytes at the start of a read mean.
struct VtStep {
  enum class Outcome : std::uint8_t {
    Event,         // `event`, from the first `consumed` bytes
    Swallowed,     // `consumed` bytes that mean nothing to lumo
    NeedMore,      // an item that has begun but not ended
    PasteStart,    // `consumed` bytes that open a bracketed paste
    LongSequence,  // a sequence longer than kMaxSequence, not yet ended
  };
  Outcome outcome = Outcome::NeedMore;
  std::size_t consumed = 0;
  InputEvent event{};
};

/// Decodes the item at the start of `bytes` (not empty): a character, a
/// control key or an escape sequence. Pure; the decoder keeps the state.
VtStep decodeVtStep(std::string_view bytes);

/// What a begun item means when no more bytes came in time: a lone Esc is
/// the Escape key, Esc [ and Esc O are Alt-[ and Alt-O; anything else
/// that has begun is dropped.
VtStep decodeVtTimeout(std::string_view pending);

}  // namespace lumo::term
