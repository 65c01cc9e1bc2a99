// Window styles: what a style number asks of a native window, its decoration
// (the style mask) and its stacking level.
// Style numbers 0 to 12 are the styles of the ordinary windows and dialogs,
// looked up in a fixed table; any other number (a negative one too) is a
// titled, closable window on the normal level. The fixed style (titled,
// miniaturizable, resizable, normal level) is the flow chart's. A backend turns the
// mask into its own window flags (Qt: window flags and a fixed size when not
// resizable) and the level into its stacking (above the normal windows for
// any level above 0).
// Panel styles are the floating panels' (the colour panel and its kin): a
// panel kind gives the mask (any kind outside the table a titled utility
// window; kind 6 borderless and not taking the mouse); a panel floats at the
// floating level, one level higher when its flags ask to stay on top. Flag
// bit 0 clear: the panel takes the keys only when a field in it needs them;
// set: it stays on screen when the program is not active. (Qt: a tool window
// in front of the front module window; X11 window managers hide tool windows
// of an inactive program as they see fit.)
// Plain values: any thread.
#pragma once

#include <cstdint>

namespace platform {

// Style-mask bits.
constexpr uint32_t kWindowTitled = 0x1;
constexpr uint32_t kWindowClosable = 0x2;
constexpr uint32_t kWindowMiniaturizable = 0x4;
constexpr uint32_t kWindowResizable = 0x8;
constexpr uint32_t kWindowUtility = 0x10;  // the small title bar of a panel

// Panel flags.
constexpr uint32_t kPanelStaysOnDeactivate = 0x1;
constexpr uint32_t kPanelStaysOnTop = 0x2;

// Stacking levels: higher levels stay in front of lower ones.
constexpr int32_t kWindowLevelNormal = 0;
constexpr int32_t kWindowLevelFloating = 3;  // auxiliary (tool) windows
constexpr int32_t kWindowLevelFloatingOnTop = 4;  // panels staying on top
constexpr int32_t kWindowLevelModalPanel = 8;

struct WindowStyle {
  // The style of a style number (see above).
  explicit WindowStyle(int32_t style_number) noexcept;
  WindowStyle(uint32_t style_mask, int32_t style_level) noexcept : mask(style_mask), level(style_level) {}
  // Titled, miniaturizable and resizable, on the normal level.
  static WindowStyle Fixed() noexcept { return {kWindowTitled | kWindowMiniaturizable | kWindowResizable, 0}; }
  // The style of a floating panel of `panel_kind` with the kPanel* `flags`.
  static WindowStyle Panel(int32_t panel_kind, uint32_t flags) noexcept;

  bool operator==(const WindowStyle&) const = default;

  bool IsTitled() const noexcept { return (mask & kWindowTitled) != 0; }
  bool HasCloseBox() const noexcept { return (mask & kWindowClosable) != 0; }
  bool IsResizable() const noexcept { return (mask & kWindowResizable) != 0; }

  uint32_t mask = 0;
  int32_t level = 0;
  // Panels only (see above).
  bool key_only_when_needed = false;
  bool stays_on_deactivate = false;
  bool ignores_mouse = false;
};

}  // namespace platform
