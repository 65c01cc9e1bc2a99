/*
 * Fills a pane with one stored colour; SetColor only stores and invalidates, and the painting is
 * left to Draw.
 */
#include "ui/buttons/color_pane.h"

#include "ui/draw/fill_rect.h"

LColorPane::LColorPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  ChangeState(LPaneState::kClickThrough);
}

void LColorPane::SetColor(const LHandle<LColorSpec>& color) {
  m_color = color;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

void LColorPane::Draw(LDrawContext& context) {
  if (m_color) LFillRect(Frame(), m_color).Draw(context);
}
