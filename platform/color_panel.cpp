#include "platform/color_panel.h"

namespace platform {

int ColorPanel::Open(bool modal, PanelColor& color, void* reference, ColorPanelCallback callback, bool show_alpha) {
  if (!ShowPanel(color, show_alpha, modal)) return kColorPanelUnavailable;
  m_reference = reference;
  m_callback = callback;
  m_owned = true;
  if (!modal) return kColorPanelOpened;
  const PanelColor shown = RunPanelModal();
  Close(reference, callback);
  color = shown;
  return kColorPanelModalDone;
}

void ColorPanel::Close(void* reference, ColorPanelCallback callback) {
  if (callback && !(m_owned && m_reference == reference && m_callback == callback)) return;
  HidePanel();
  m_reference = nullptr;
  m_callback = nullptr;
  m_owned = false;
}

bool ColorPanel::IsOpenFor(void* reference, ColorPanelCallback callback) const {
  return m_owned && m_reference == reference && m_callback == callback && IsPanelVisible();
}

void ColorPanel::Changed(const PanelColor& color) {
  if (m_owned && m_callback) m_callback(m_reference, color, kColorPanelChanged);
}

}  // namespace platform
