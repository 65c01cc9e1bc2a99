// The headless colour panel: shows nothing, records each open and lets a
// test play the user, picking colours while it is open and choosing the
// colour a modal run ends with.
// Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/panels/color_panel.h"

namespace platform::headless {

class RecordingColorPanel final : public ColorPanel {
 public:
  struct Opening {
    PanelColor color;
    bool show_alpha;
    bool modal;
  };

  const std::vector<Opening>& Openings() const noexcept { return m_openings; }
  bool IsVisible() const noexcept { return m_visible; }
  // The user picks a colour in the open panel; nothing while it is hidden.
  void Pick(const PanelColor& color);
  // What happens while a modal run lasts (picks, say); the run then ends
  // with the colour picked last, else the one it opened with.
  void SetModalUser(std::function<void(RecordingColorPanel&)> user) { m_modal_user = std::move(user); }
  // Makes the panel unavailable, as a platform without one.
  void SetUnavailable(bool unavailable) noexcept { m_unavailable = unavailable; }
  void Reset();

 protected:
  bool ShowPanel(const PanelColor& color, bool show_alpha, bool modal) override;
  void HidePanel() override { m_visible = false; }
  bool IsPanelVisible() const override { return m_visible; }
  PanelColor RunPanelModal() override;

 private:
  std::vector<Opening> m_openings;
  std::function<void(RecordingColorPanel&)> m_modal_user;
  PanelColor m_shown;
  bool m_visible = false;
  bool m_unavailable = false;
};

// The instance SystemColorPanel() answers with in headless builds.
RecordingColorPanel& HeadlessColorPanel();

}  // namespace platform::headless
