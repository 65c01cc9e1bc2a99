/*
 * Draws a coloured outline along the edge of its own frame, and on a change of colour or
 * visibility asks for a repaint of that ring alone, leaving the area inside it undisturbed.
 */
#include "ui/panes/border_pane.h"

#include "ui/draw/painters.h"

LBorderPane::LBorderPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  ChangeState(LPaneState::kClickThrough);
}

CLRegion LBorderPane::Ring() const { return LRectFrame(Frame(), {}).Area(); }

void LBorderPane::SetColor(const LHandle<LColorSpec>& color) {
  // An equal colour returns early, which saves a needless repaint.
  if (LColorSpec::Equals(color, m_color)) return;
  m_color = color;
  const CLRegion ring = Ring();
  InvalRect(ring, ring);
}

void LBorderPane::StateChanged(LPaneState state) {
  if (state != LPaneState::kShow && state != LPaneState::kHide) {
    LPane::StateChanged(state);
    return;
  }
  // A hidden ring must be erased as well, or its pixels would stay.
  if (ParentPane() && HasFlags(kShown)) {
    const CLRegion ring = Ring();
    ParentPane()->InvalRect(ring, ring);
  }
}

void LBorderPane::Draw(LDrawContext& context) {
  LRectFrame(Frame(), LColorSpec::ToColor(m_color)).Draw(context);
}
