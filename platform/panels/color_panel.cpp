#include "platform/panels/color_panel.h"

namespace platform {

int ColorPanel::Open(bool modal, PanelColor& color, void* reference, ColorPanelCallback callback, bool show_alpha) {
  if (!ShowPanel(color, show_alpha, modal)) return kColorPanelUnavailable;
  m_owner.Take(reference, callback);
  if (!modal) return kColorPanelOpened;
  const PanelColor shown = RunPanelModal();
  Close(reference, callback);
  color = shown;
  return kColorPanelModalDone;
}

void ColorPanel::Close(void* reference, ColorPanelCallback callback) {
  if (!m_owner.MayClose(reference, callback)) return;
  HidePanel();
  m_owner.Release();
}

bool ColorPanel::IsOpenFor(void* reference, ColorPanelCallback callback) const {
  return m_owner.Is(reference, callback) && IsPanelVisible();
}

void ColorPanel::Changed(const PanelColor& color) {
  m_owner.Report(color, kColorPanelChanged);
}

}  // namespace platform
