/*
 * Handles keys typed into the open prompt and, on Enter, runs the line according to the prompt's
 * lead character. promptKey edits or closes state.prompt, and submit starts a search, a section
 * jump or an offset jump. Any failure becomes the status message.
 */
#include "viewer/prompt_keys.h"

#include "viewer/goto_prompt.h"
#include "viewer/search_commands.h"
#include "viewer/section_prompt.h"

namespace lumo {
namespace {

// Long enough for any offset with a unit and for a pattern of some 60
// bytes; a longer line is cut.
constexpr std::size_t kMostTyped = 200;

void gotoLine(ViewState& state, const std::string& text) {
  GotoTarget target = gotoTarget(text, state.cursor, state.size);
  if (target.ok) {
    jumpTo(state, target.offset);
  } else {
    state.message = std::move(target.why);
  }
}

void hexSearchLine(ViewState& state, const std::string& text) {
  ParsedHexPattern parsed = hexPattern(text);
  if (parsed.pattern) {
    startSearch(state, std::move(*parsed.pattern), true);
  } else {
    state.message = std::move(parsed.why);
  }
}

// Empty text does nothing. A lead other than '/', '\\' or 's' is read as an offset, and text
// searches always run forward.
void submit(ViewState& state, const Prompt& prompt, const ViewSource& source) {
  if (prompt.text.empty()) return;
  switch (prompt.lead) {
    case '/': startSearch(state, textPattern(prompt.text), true); break;
    case '\\': hexSearchLine(state, prompt.text); break;
    case 's': gotoSection(state, source, prompt.text); break;
    default: gotoLine(state, prompt.text); break;
  }
}

bool closes(const term::KeyEvent& key) {
  return key.key == term::Key::Escape ||
         (key.key == term::Key::Char && key.codepoint == 'c' && key.modifiers == term::kCtrl);
}

}  // namespace

// state.prompt must be open on entry. The hint is cleared on every key, only printable ASCII
// without modifiers is typed, and keys not handled below are ignored.
void promptKey(ViewState& state, const term::KeyEvent& key, const ViewSource& source) {
  std::string& typed = state.prompt->text;
  state.prompt->hint.clear();
  const bool plain = key.key == term::Key::Char && key.modifiers == 0;
  if (plain && key.codepoint >= 0x20 && key.codepoint < 0x7f) {
    if (typed.size() < kMostTyped) typed += static_cast<char>(key.codepoint);
  } else if (key.key == term::Key::Backspace) {
    if (typed.empty())
      state.prompt.reset();
    else
      typed.pop_back();
  } else if (closes(key)) {
    state.prompt.reset();
  } else if (key.key == term::Key::Tab && state.prompt->lead == 's') {
    completeSection(*state.prompt, source);
  } else if (key.key == term::Key::Enter) {
    // The prompt is copied before reset, because reset destroys the prompt that typed refers to.
    // The prompt is closed before submit runs.
    const Prompt prompt = *state.prompt;
    state.prompt.reset();
    submit(state, prompt, source);
  }
}

}  // namespace lumo
