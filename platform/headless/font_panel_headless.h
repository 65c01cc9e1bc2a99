// The headless font panel: shows nothing, records each open and lets a test
// play the user, picking fonts while it is open and choosing the font a
// modal run ends with.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/panels/font_panel.h"

namespace platform::headless {

class RecordingFontPanel final : public FontPanel {
 public:
  struct Opening {
    PanelFont font;
    uint32_t attributes;
    bool modal;
  };

  const std::vector<Opening>& Openings() const noexcept { return m_openings; }
  bool IsVisible() const noexcept { return m_visible; }
  // The user picks a font in the open panel; nothing while it is hidden.
  void Pick(const PanelFont& font);
  // What happens while a modal run lasts (picks, say); the run then ends
  // with the font picked last, else the one it opened with.
  void SetModalUser(std::function<void(RecordingFontPanel&)> user) { m_modal_user = std::move(user); }
  // Makes the panel unavailable, as a platform without one.
  void SetUnavailable(bool unavailable) noexcept { m_unavailable = unavailable; }
  // Forgets the openings and the test's settings, and hides the panel.
  void Reset();

 protected:
  bool ShowPanel(const PanelFont& font, uint32_t attributes, bool modal) override;
  void HidePanel() override { m_visible = false; }
  bool IsPanelVisible() const override { return m_visible; }
  PanelFont RunPanelModal() override;

 private:
  std::vector<Opening> m_openings;
  std::function<void(RecordingFontPanel&)> m_modal_user;
  PanelFont m_shown;
  bool m_visible = false;
  bool m_unavailable = false;
};

// The instance SystemFontPanel() answers with in headless builds.
RecordingFontPanel& HeadlessFontPanel();

}  // namespace platform::headless
