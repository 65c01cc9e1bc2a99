#include "platform/headless/font_panel_headless.h"

namespace platform {
namespace headless {

void RecordingFontPanel::Pick(const PanelFont& font) {
  if (!m_visible) return;
  m_shown = font;
  Changed(font);
}

void RecordingFontPanel::Reset() {
  Close(nullptr, nullptr);
  m_openings.clear();
  m_modal_user = nullptr;
  m_unavailable = false;
}

bool RecordingFontPanel::ShowPanel(const PanelFont& font, uint32_t attributes, bool modal) {
  if (m_unavailable) return false;
  m_openings.push_back({font, attributes, modal});
  m_shown = font;
  m_visible = true;
  return true;
}

PanelFont RecordingFontPanel::RunPanelModal() {
  if (m_modal_user) m_modal_user(*this);
  m_visible = false;
  return m_shown;
}

RecordingFontPanel& HeadlessFontPanel() {
  static RecordingFontPanel panel;
  return panel;
}

}  // namespace headless

FontPanel& SystemFontPanel() { return headless::HeadlessFontPanel(); }

}  // namespace platform
