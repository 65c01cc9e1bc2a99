// The shared colour panel: panes that let the user pick a colour open it
// either modelessly (every change is reported through the caller's callback
// while the panel stays open) or modally (the call returns the colour shown
// when the panel closes; changes are reported meanwhile as well). There is
// one panel for the program: opening it again re-targets it to the new
// caller, and the previous caller hears no further changes. Closing belongs
// to the caller that owns it (a caller that no longer does closes nothing);
// closing with no callback closes whatever it shows.
// A colour is four components in sRGB, 0.0 to 1.0: red, green, blue, alpha.
// ColorPanel holds these rules; a backend supplies the panel itself: the Qt
// backend one process-wide non-native QColorDialog, the headless backend a
// recording panel (headless/color_panel_headless.h) a test drives.
// Main thread only.
#pragma once

#include "platform/panels/panel_owner.h"

namespace platform {

struct PanelColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 1.0f;
  friend bool operator==(const PanelColor&, const PanelColor&) = default;
};

// Event codes of the callback.
inline constexpr int kColorPanelChanged = 2;
using ColorPanelCallback = void (*)(void* reference, const PanelColor& color, int event);

// Answers of Open.
inline constexpr int kColorPanelModalDone = 0;
inline constexpr int kColorPanelUnavailable = 1;
inline constexpr int kColorPanelOpened = 2;

class ColorPanel {
 public:
  ColorPanel() = default;
  virtual ~ColorPanel() = default;
  ColorPanel(const ColorPanel&) = delete;
  ColorPanel& operator=(const ColorPanel&) = delete;

  // Shows `color` (with an alpha control when `show_alpha`) for the caller
  // (`reference`, `callback`). Modeless: kColorPanelOpened at once. Modal:
  // runs until the panel closes, writes the colour it showed then into
  // `color` and answers kColorPanelModalDone. kColorPanelUnavailable, with
  // `color` unchanged, when the platform has no panel.
  int Open(bool modal, PanelColor& color, void* reference, ColorPanelCallback callback, bool show_alpha);
  // Hides the panel when it belongs to this caller, or whoever it belongs
  // to when `callback` is null.
  void Close(void* reference, ColorPanelCallback callback);
  // The panel is on screen for this caller.
  bool IsOpenFor(void* reference, ColorPanelCallback callback) const;

 protected:
  // The backend's panel: false from ShowPanel when there is none. A modal
  // panel is only made ready here; RunPanelModal shows it.
  virtual bool ShowPanel(const PanelColor& color, bool show_alpha, bool modal) = 0;
  virtual void HidePanel() = 0;
  virtual bool IsPanelVisible() const = 0;
  // Runs until the panel closes; the colour it showed then.
  virtual PanelColor RunPanelModal() = 0;
  // The backend reports every change the user makes here.
  void Changed(const PanelColor& color);

 private:
  PanelOwner<ColorPanelCallback> m_owner;
};

// The backend's colour panel (defined by the platform backend linked in).
ColorPanel& SystemColorPanel();

}  // namespace platform
