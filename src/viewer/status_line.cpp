/*
 * Builds the one-line status text: an open prompt is shown alone; otherwise the cursor position
 * leads, and a message, a running search's progress or the joined structure path fills what width
 * is left. Text is cut in the middle by counting characters, so UTF-8 sequences are never split.
 */
#include "viewer/status_line.h"

#include "core/printable_name.h"
#include "viewer/offset_text.h"

namespace lumo {
namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";     // …
constexpr std::string_view kSeparator = " \xe2\x80\xba ";  // ›

// UTF-8 continuation bytes have the top bits 10; every other byte begins a character.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) != 0x80; }

// The byte offsets where each character starts, and the end.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (startsCharacter(text[i])) starts.push_back(i);
  }
  // The trailing end offset lets starts[count] mark the end of the text.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::string shortenMiddle(std::string_view text, std::size_t width) {
  const std::vector<std::size_t> starts = characterStarts(text);
  const std::size_t characters = starts.size() - 1;
  if (characters <= width) return std::string(text);
  if (width == 0) return {};
  // One column goes to the ellipsis and the odd one to the tail: width 12 keeps 5 characters
  // before it and 6 after, turning `section: .data` into `secti… .data`.
  const std::size_t head = (width - 1) / 2;
  const std::size_t tail = width - 1 - head;
  std::string shortened(text.substr(0, starts[head]));
  shortened += kEllipsis;
  shortened += text.substr(starts[characters - tail]);
  return shortened;
}

std::string joinedPath(const std::vector<std::string>& labels) {
  std::string path;
  for (const std::string& label : labels) {
    if (!path.empty()) path += kSeparator;
    path += escapedName(label);
  }
  return path;
}

std::string statusText(const ViewState& state, const std::vector<std::string>& path,
                       std::size_t width) {
  if (state.prompt) {
    // The section prompt says what it takes; a completed name is escaped.
    std::string line = state.prompt->lead == 's' ? "section: " : std::string(1, state.prompt->lead);
    line += escapedName(state.prompt->text);
    if (!state.prompt->hint.empty()) line += "  " + state.prompt->hint;
    return shortenMiddle(line, width);
  }
  std::string text = hexOffset(state.cursor) + " (" + std::to_string(state.cursor) + ") of " +
                     std::to_string(state.size);
  std::string detail = state.message.empty() ? joinedPath(path) : state.message;
  if (state.search) {
    detail = "searching for `" + state.search->pattern().shown +
             "`: " + std::to_string(state.search->percent()) + "% (Esc stops)";
  }
  // The position itself is never cut; the detail gets only what remains after it and two spaces,
  // and is dropped when nothing would remain.
  if (detail.empty() || text.size() + 2 >= width) return text;
  return text + "  " + shortenMiddle(detail, width - text.size() - 2);
}

}  // namespace lumo
