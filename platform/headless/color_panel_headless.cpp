#include "platform/headless/color_panel_headless.h"

namespace platform {
namespace headless {

void RecordingColorPanel::Pick(const PanelColor& color) {
  if (!m_visible) return;
  m_shown = color;
  Changed(color);
}

void RecordingColorPanel::Reset() {
  m_openings.clear();
  m_modal_user = nullptr;
  m_visible = false;
  m_unavailable = false;
}

bool RecordingColorPanel::ShowPanel(const PanelColor& color, bool show_alpha, bool modal) {
  if (m_unavailable) return false;
  m_openings.push_back({color, show_alpha, modal});
  m_shown = color;
  m_visible = true;
  return true;
}

PanelColor RecordingColorPanel::RunPanelModal() {
  if (m_modal_user) m_modal_user(*this);
  m_visible = false;
  return m_shown;
}

RecordingColorPanel& HeadlessColorPanel() {
  static RecordingColorPanel panel;
  return panel;
}

}  // namespace headless

ColorPanel& SystemColorPanel() { return headless::HeadlessColorPanel(); }

}  // namespace platform
