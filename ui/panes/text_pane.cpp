#include "ui/panes/text_pane.h"

LTextPane::LTextPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  ChangeState(LPaneState::kClickThrough);
}

void LTextPane::Changed(bool changed) {
  if (!changed) return;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

void LTextPane::SetText(std::string_view text) { Changed(m_style.SetText(text)); }

void LTextPane::SetFont(const LFont& font) {
  const bool changed = m_style.SetFont(font);
  if (changed) PlaceText();
  Changed(changed);
}

void LTextPane::SetColor(const LHandle<LColorSpec>& color) { Changed(m_style.SetColor(color)); }

void LTextPane::SetAlignment(platform::TextAlign align) { Changed(m_style.SetAlignment(align)); }

void LTextPane::SetTextOption(int32_t option) {
  const bool changed = option != m_text_option;
  m_text_option = option;
  Changed(changed);
}

void LTextPane::SetLineMode(platform::TextLayoutMode mode) { Changed(m_style.SetMode(mode)); }

void LTextPane::FrameChanged(const CLRect& old_frame) {
  LPane::FrameChanged(old_frame);
  PlaceText();
}

void LTextPane::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  // The fonts were made again from the user's choices: the text may now
  // take another size.
  if (state == LPaneState::kRelayout) {
    PlaceText();
    Changed(true);
  }
}

int32_t LTextPane::PrefWidth(int32_t hint) {
  if (hint == kHintLetterWidth) {
    LTextStyle letter;
    letter.SetFont(m_style.Font());
    letter.SetText("M");
    return letter.GetWidth();
  }
  if (hint == kHintNone) return 0;
  return m_style.GetWidth();
}

int32_t LTextPane::PrefHeight(int32_t hint) {
  if (hint == kHintBaseline || hint == kHintBaselineToo) return m_style.BaselineOffset();
  if (hint == kHintNone) return 0;
  if (hint == kHintOneLine || !IsMultiLine()) return m_style.LineHeight();
  if (hint >= 1 && m_style.Mode() == platform::TextLayoutMode::kWrapped) return m_style.HeightForWidth(hint);
  return m_style.TextHeight();
}

void LTextPane::Draw(LDrawContext& context) { m_style.Draw(context); }
