/*
 * Works out the SGR codes that lead from one cell style to another. First come the codes that
 * switch off what `to` lacks. Then come the sequences for what it adds, which styleSequences
 * builds from a TextStyle holding only the new parts.
 */
#include "screen/style_change.h"

#include "render/style_escape.h"

namespace lumo::screen {
namespace {

void appendSequences(const TextStyle& style, std::string& out) {
  const StyleSequences sequences = styleSequences(style);
  for (std::size_t i = 0; i < sequences.count; ++i) out += sequences.items[i].view();
}

}  // namespace

void appendStyleChange(const CellStyle& from, const CellStyle& to, std::string& out) {
  if (from == to) return;
  const TextStyle& a = from.text;
  const TextStyle& b = to.text;
  if (a.fg && !b.fg) out += "\x1b[39m";
  if (a.bg && !b.bg) out += "\x1b[49m";
  // One code ends both bold and dim.
  const bool weightOff = (a.bold && !b.bold) || (a.dim && !b.dim);
  if (weightOff) out += "\x1b[22m";
  if (from.reverse && !to.reverse) out += "\x1b[27m";
  if (from.underline && !to.underline) out += "\x1b[24m";

  TextStyle added;
  if (b.fg != a.fg) added.fg = b.fg;
  if (b.bg != a.bg) added.bg = b.bg;
  // Because 22 ends bold and dim together, a weight that survives it must be sent again: going
  // from bold plus dim to bold alone writes 22, then bold.
  added.dim = b.dim && (weightOff || !a.dim);
  added.bold = b.bold && (weightOff || !a.bold);
  appendSequences(added, out);
  if (to.reverse && !from.reverse) out += kReverse;
  if (to.underline && !from.underline) out += "\x1b[4m";
}

}  // namespace lumo::screen
