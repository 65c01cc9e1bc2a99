// The shared font panel: panes that let the user pick a font open it either
// modelessly (every font the user moves to is reported through the caller's
// callback while the panel stays open) or modally (the call returns the font
// shown when the panel closes; changes are reported meanwhile as well). There
// is one panel for the program: opening it again re-targets it to the new
// caller, and the previous caller hears no further changes. Closing belongs
// to the caller that owns it (a caller that no longer does closes nothing);
// closing with no callback closes whatever it shows.
// A font is its name, family, size in points, bold and italic. The panel
// opens on the font named by the name (the family when the name is empty)
// at the size; the attribute flags say what the user may change besides the
// family: the size, the face (bold, italic) and the text colour. What the
// flags do not allow keeps the value the panel opened with in every report.
// FontPanel holds these rules; a backend supplies the panel itself: the Qt
// backend one process-wide non-native QFontDialog (it has no text colour),
// the headless backend a recording panel (headless/font_panel_headless.h) a
// test drives.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/panels/panel_owner.h"

namespace platform {

struct PanelFont {
  std::string name;    // the face's full name; empty: the family's regular face
  std::string family;
  float size = 0.0f;   // points
  bool bold = false;
  bool italic = false;
  friend bool operator==(const PanelFont&, const PanelFont&) = default;
};

// Attribute flags of Open.
inline constexpr uint32_t kFontPanelSize = 0x1;
inline constexpr uint32_t kFontPanelFace = 0x2;
inline constexpr uint32_t kFontPanelColor = 0x4;

// Event codes of the callback.
inline constexpr int kFontPanelChanged = 2;
using FontPanelCallback = void (*)(void* reference, const PanelFont& font, int event);

// Answers of Open.
inline constexpr int kFontPanelModalDone = 0;
inline constexpr int kFontPanelUnavailable = 1;
inline constexpr int kFontPanelOpened = 2;

class FontPanel {
 public:
  FontPanel() = default;
  virtual ~FontPanel() = default;
  FontPanel(const FontPanel&) = delete;
  FontPanel& operator=(const FontPanel&) = delete;

  // Shows `font` for the caller (`reference`, `callback`), letting the user
  // change what `attributes` allow. Modeless: kFontPanelOpened at once.
  // Modal: runs until the panel closes, writes the font it showed then into
  // `font` and answers kFontPanelModalDone. kFontPanelUnavailable, with
  // `font` unchanged, when the platform has no panel.
  int Open(bool modal, PanelFont& font, void* reference, FontPanelCallback callback, uint32_t attributes);
  // Hides the panel when it belongs to this caller, or whoever it belongs
  // to when `callback` is null.
  void Close(void* reference, FontPanelCallback callback);
  // The panel is on screen for this caller.
  bool IsOpenFor(void* reference, FontPanelCallback callback) const;

 protected:
  // The backend's panel: false from ShowPanel when there is none. A modal
  // panel is only made ready here; RunPanelModal shows it.
  virtual bool ShowPanel(const PanelFont& font, uint32_t attributes, bool modal) = 0;
  virtual void HidePanel() = 0;
  virtual bool IsPanelVisible() const = 0;
  // Runs until the panel closes; the font it showed then.
  virtual PanelFont RunPanelModal() = 0;
  // The backend reports every font the user moves to here; what the
  // attribute flags do not allow is put back to the opening font first.
  void Changed(const PanelFont& font);
  // The same rule for a backend's answer.
  PanelFont Allowed(const PanelFont& font) const;

 private:
  PanelOwner<FontPanelCallback> m_owner;
  PanelFont m_opened;  // the font the panel opened with
  uint32_t m_attributes = 0;
};

// The backend's font panel (defined by the platform backend linked in).
FontPanel& SystemFontPanel();

}  // namespace platform
