#include "platform/panels/font_panel.h"

namespace platform {

int FontPanel::Open(bool modal, PanelFont& font, void* reference, FontPanelCallback callback, uint32_t attributes) {
  if (!ShowPanel(font, attributes, modal)) return kFontPanelUnavailable;
  m_owner.Take(reference, callback);
  m_opened = font;
  m_attributes = attributes;
  if (!modal) return kFontPanelOpened;
  const PanelFont shown = Allowed(RunPanelModal());
  Close(reference, callback);
  font = shown;
  return kFontPanelModalDone;
}

void FontPanel::Close(void* reference, FontPanelCallback callback) {
  if (!m_owner.MayClose(reference, callback)) return;
  HidePanel();
  m_owner.Release();
}

bool FontPanel::IsOpenFor(void* reference, FontPanelCallback callback) const {
  return m_owner.Is(reference, callback) && IsPanelVisible();
}

PanelFont FontPanel::Allowed(const PanelFont& font) const {
  PanelFont allowed = font;
  if ((m_attributes & kFontPanelSize) == 0) allowed.size = m_opened.size;
  if ((m_attributes & kFontPanelFace) == 0) {
    allowed.name.clear();  // a face's name would name a face
    allowed.bold = m_opened.bold;
    allowed.italic = m_opened.italic;
  }
  return allowed;
}

void FontPanel::Changed(const PanelFont& font) {
  m_owner.Report(Allowed(font), kFontPanelChanged);
}

}  // namespace platform
