/*
 * Works out how a selected cell looks and paints it, so that lists sharing these helpers look
 * alike. A list gets the highlight from EqCellHighlight, passes it to EqApplyHighlight for the
 * background, and calls EqDrawHighlightRing while the cell draws.
 */
#include "equipment/lists/eq_cell_look.h"

#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"

namespace {

constexpr int32_t kRingWidth = 2;

}  // namespace

uint8_t EqCellHighlight(const CCellListPane& list, bool selected) {
  if (!selected) return 0;
  CLPoint focus;
  // The list counts as active if it holds the focus itself or has a focus cell.
  const bool active = list.HasFlags(LPane::kFocused) || list.GetFocusCell(focus);
  return active ? 2 : 1;
}

void EqApplyHighlight(CCellFrame& cell, uint8_t highlight) {
  // Highlight 1 keeps the plain background; its ring is drawn separately.
  cell.SetBackground(LColorSpec::FromIndex(highlight == 2 ? 3 : 1));
  cell.InvalRect(CLRegion::Create(cell.Frame()), CLRegion::Create(cell.Frame()));
}

void EqDrawHighlightRing(LDrawContext& context, const CCellFrame& cell, uint8_t highlight) {
  if (highlight != 1) return;
  const CLRect f = cell.Frame();
  // Below 4 pixels either way the opposite edges would overlap, so no ring is drawn.
  if (f.right - f.left < 2 * kRingWidth || f.bottom - f.top < 2 * kRingWidth) return;
  const LHandle<LColor> color = LColorSpec::ToColor(LColorSpec::FromIndex(3));
  context.FillRect({f.left, f.top, f.right, f.top + kRingWidth}, color.Get(), 0);
  context.FillRect({f.left, f.bottom - kRingWidth, f.right, f.bottom}, color.Get(), 0);
  context.FillRect({f.left, f.top, f.left + kRingWidth, f.bottom}, color.Get(), 0);
  context.FillRect({f.right - kRingWidth, f.top, f.right, f.bottom}, color.Get(), 0);
}

void EqShowPane(LPane& pane, bool shown) {
  // The state is changed just when it differs, so repeated calls with the same value do nothing.
  if (pane.IsVisible() != shown) pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
}

void EqFitCellWidth(CCellListPane& list) {
  const int32_t width = list.Frame().right - list.Frame().left;
  if (width > 0 && width != list.CellWidth()) list.SetCellSize(width, list.CellHeight());
}
