#include "term/vt_step.h"

#include <optional>
#include <string>

#include "term/control_keys.h"
#include "term/csi_keys.h"

namespace lumo::term {
namespace {

constexpr char kEsc = '\x1b';
using Outcome = VtStep::Outcome;

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

VtStep event(std::size_t consumed, InputEvent e) { return {Outcome::Event, consumed, e}; }
VtStep swallowed(std::size_t consumed) { return {Outcome::Swallowed, consumed, {}}; }
VtStep needMore() { return {Outcome::NeedMore, 0, {}}; }

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that
// begins none.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` as the second byte: rules out overlong
// forms, surrogates and code points beyond U+10FFFF.
bool validSecond(std::uint8_t lead, std::uint8_t byte) {
  if (lead == 0xe0) return byte >= 0xa0 && byte <= 0xbf;
  if (lead == 0xed) return byte >= 0x80 && byte <= 0x9f;
  if (lead == 0xf0) return byte >= 0x90 && byte <= 0xbf;
  if (lead == 0xf4) return byte >= 0x80 && byte <= 0x8f;
  return byte >= 0x80 && byte <= 0xbf;
}

// An invalid sequence drops its lead byte only, so that what follows it
// is read again from its own start.
VtStep decodeUtf8(std::string_view bytes) {
  const std::uint8_t lead = byteAt(bytes, 0);
  const std::size_t length = utf8Length(lead);
  if (length == 0) return swallowed(1);
  char32_t codepoint = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return needMore();
    const std::uint8_t byte = byteAt(bytes, i);
    const bool valid = i == 1 ? validSecond(lead, byte) : (byte & 0xc0) == 0x80;
    if (!valid) return swallowed(1);
    codepoint = (codepoint << 6) | (byte & 0x3f);
  }
  if (codepoint < 0xa0) return swallowed(length);  // C1 controls
  return event(length, InputEvent::ofChar(codepoint));
}

bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3f; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2f; }
bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7e; }

// The X10 mouse report "Esc [ M b x y", which a terminal without SGR
// mouse sends instead; its three bytes must not read as keys.
VtStep decodeX10Mouse(std::string_view bytes) {
  constexpr std::size_t kLength = 6;
  if (bytes.size() < kLength) return needMore();
  std::string parameters = "<";
  for (std::size_t i = 3; i < kLength; ++i) {
    const int value = byteAt(bytes, i) - 32;
    if (value < 0) return swallowed(kLength);
    parameters += std::to_string(value);
    if (i + 1 < kLength) parameters += ';';
  }
  const bool release = (byteAt(bytes, 3) & 3) == 3 && (byteAt(bytes, 3) & 64) == 0;
  const std::optional<InputEvent> e = csiEvent(parameters, release ? 'm' : 'M', false);
  return e ? event(kLength, *e) : swallowed(kLength);
}

// Esc [ or Esc O, then parameter bytes, intermediate bytes and one final
// byte. A byte outside that shape ends a malformed sequence before it.
VtStep decodeSequence(std::string_view bytes, bool ss3) {
  std::size_t i = 2;
  while (i < bytes.size() && isParameterByte(byteAt(bytes, i))) ++i;
  const std::size_t parameterEnd = i;
  while (i < bytes.size() && isIntermediateByte(byteAt(bytes, i))) ++i;
  if (i == bytes.size()) {
    if (i >= kMaxSequence) return {Outcome::LongSequence, i, {}};
    return needMore();
  }
  const std::uint8_t final = byteAt(bytes, i);
  // Dropped whole even when it ends in this read, so that how the reads
  // split it does not matter.
  if (i >= kMaxSequence && isFinalByte(final)) return swallowed(i + 1);
  if (!isFinalByte(final)) {
    // Esc O then a control byte was Alt-O typed before that byte.
    if (ss3 && i == 2) return event(2, InputEvent::ofChar(U'O', kAlt));
    return swallowed(i);
  }
  const std::size_t consumed = i + 1;
  if (parameterEnd != i) return swallowed(consumed);  // intermediates: no key has them
  const std::string_view parameters = bytes.substr(2, parameterEnd - 2);
  if (!ss3 && final == 'M' && parameters.empty()) return decodeX10Mouse(bytes);
  if (!ss3 && final == '~' && parameters == "200") return {Outcome::PasteStart, consumed, {}};
  const std::optional<InputEvent> e = csiEvent(parameters, static_cast<char>(final), ss3);
  return e ? event(consumed, *e) : swallowed(consumed);
}

// The Linux console's F1-F5: Esc [ [ A to Esc [ [ E.
VtStep decodeLinuxFunctionKey(std::string_view bytes) {
  if (bytes.size() < 4) return needMore();
  const std::uint8_t letter = byteAt(bytes, 3);
  if (letter < 'A' || letter > 'E') return swallowed(4);
  return event(4, InputEvent::ofKey(static_cast<Key>(static_cast<int>(Key::F1) + letter - 'A')));
}

VtStep decodeEscape(std::string_view bytes) {
  if (bytes.size() == 1) return needMore();
  const char second = bytes[1];
  if (second == '[') {
    if (bytes.size() > 2 && bytes[2] == '[') return decodeLinuxFunctionKey(bytes);
    return decodeSequence(bytes, false);
  }
  if (second == 'O') return decodeSequence(bytes, true);
  // Esc Esc: the first is the Escape key, the second begins anew.
  if (second == kEsc) return event(1, InputEvent::ofKey(Key::Escape));
  // Esc then a key is that key with Alt.
  VtStep rest = decodeVtStep(bytes.substr(1));
  if (rest.outcome == Outcome::NeedMore) return rest;
  rest.consumed += 1;
  if (rest.outcome == Outcome::Event) rest.event.key.modifiers |= kAlt;
  return rest;
}

}  // namespace

VtStep decodeVtStep(std::string_view bytes) {
  const std::uint8_t first = byteAt(bytes, 0);
  if (first == 0x1b) return decodeEscape(bytes);
  if (first < 0x20 || first == 0x7f) return event(1, controlKeyEvent(first));
  if (first < 0x80) return event(1, InputEvent::ofChar(first));
  return decodeUtf8(bytes);
}

VtStep decodeVtTimeout(std::string_view pending) {
  if (pending == "\x1b") return event(1, InputEvent::ofKey(Key::Escape));
  if (pending == "\x1b[") return event(2, InputEvent::ofChar(U'[', kAlt));
  if (pending == "\x1bO") return event(2, InputEvent::ofChar(U'O', kAlt));
  return swallowed(pending.size());
}

}  // namespace lumo::term
