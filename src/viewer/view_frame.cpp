/*
 * Builds one whole frame from the view state: the dump panel first, then the inspector and tree
 * panels when the layout gives them room, the key list on top while help is open, and a reversed
 * status line on the last row. A layout with no dump rows gets only a short notice.
 */
#include "viewer/view_frame.h"

#include "viewer/dump_panel.h"
#include "viewer/inspector_panel.h"
#include "viewer/key_list.h"
#include "viewer/status_line.h"
#include "viewer/tree_panel.h"

namespace lumo {

screen::Frame drawView(const ViewState& state, ViewSource& source, const ViewLook& look) {
  const ViewLayout& layout = state.layout;
  screen::Frame frame(layout.columns, layout.rows);
  if (layout.tooSmall()) {
    frame.text(0, 0, "terminal too small", {});
    return frame;
  }
  drawDumpPanel(state, source, look, frame);
  if (layout.inspector_rows > 0) drawInspectorPanel(state, source, layout.dump_rows, frame);
  if (layout.tree_columns > 0) drawTreePanel(state, source, frame);
  if (state.help) drawKeyList(state, frame);
  const auto status_row = static_cast<std::uint16_t>(layout.rows - 1);
  // The structure path is asked for only when the input has bytes, since an empty input has no
  // offset at the cursor.
  const std::vector<std::string> path =
      state.size > 0 ? source.pathAt(state.cursor) : std::vector<std::string>{};
  screen::CellStyle status_style;
  status_style.reverse = true;
  frame.text(0, status_row, statusText(state, path, layout.columns), status_style);
  // The whole row is restyled so the cells past the text are reversed too.
  frame.restyle(0, status_row, layout.columns, status_style);
  return frame;
}

}  // namespace lumo
