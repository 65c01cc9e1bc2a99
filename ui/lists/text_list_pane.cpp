#include "ui/lists/text_list_pane.h"

#include "ui/draw/draw_context.h"

namespace {

// Text colours: selected text, disabled text.
constexpr uint32_t kSelectedText = 1;
constexpr uint32_t kDimmedText = 2;

}  // namespace

CTextListPane::CTextListPane(LHandler* owner, LPane* parent, uint32_t selection_mode)
    : LListPane(owner, parent, selection_mode) {}

void CTextListPane::SetFont(const LFont& font) {
  if (m_text.SetFont(font)) Measure();
}

void CTextListPane::Measure() {
  m_text.SetText(" ");
  m_text_margin = m_text.GetWidth();
  SetCellSize(CellWidth(), m_text.LineHeight());
}

int32_t CTextListPane::TextWidth(std::string_view text) {
  m_text.SetText(text);
  return m_text_margin + m_text.GetWidth();
}

void CTextListPane::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  std::string text;
  bool dimmed = false;
  GetCellText(cell, text, dimmed);
  const bool selected = Selection().Contains(cell);
  if (selected) {
    context.FillRect(cell_rect, LColor::FromIndex(3).Get(), 0);
  } else if (m_back_color) {
    context.FillRect(cell_rect, LColorSpec::ToColor(m_back_color).Get(), 0);
  }
  if (text.empty()) return;
  m_text.SetText(text);
  m_text.SetColor(dimmed ? LColorSpec::FromIndex(kDimmedText)
                         : selected ? LColorSpec::FromIndex(kSelectedText) : LHandle<LColorSpec>());
  const int32_t top = m_baseline >= 1 ? cell_rect.top + m_baseline - m_text.Ascent() : cell_rect.top;
  m_text.SetRect({cell_rect.left + m_text_margin, top, cell_rect.right, top + m_text.LineHeight()});
  m_text.Draw(context);
}

void CTextListPane::StateChanged(LPaneState state) {
  LListPane::StateChanged(state);
  const bool enabling = state == LPaneState::kEnable || state == LPaneState::kDisable;
  const bool activating = state == LPaneState::kActivate || state == LPaneState::kDeactivate;
  if ((enabling && HasFlags(kActive)) || (activating && HasFlags(kEnabled))) InvalidateSelectedCells();
  if (state == LPaneState::kRelayout) {
    Measure();
    const CLRegion frame = CLRegion::Create(Frame());
    InvalRect(frame, frame);
  }
}

void CTextListPane::InvalRegion(const CLRegion& region) { InvalRect(region, m_back_color ? CLRegion() : region); }
