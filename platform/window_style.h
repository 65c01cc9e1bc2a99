// Window styles: what a style number asks of a native window, its decoration
// (the style mask) and its stacking level.
// Style numbers 0 to 12 are the styles of the ordinary windows and dialogs,
// looked up in a fixed table; any other number (a negative one too) is a
// titled, closable window on the normal level. The fixed style (titled,
// miniaturizable, resizable, normal level) is the flow chart's. A backend turns the
// mask into its own window flags (Qt: window flags and a fixed size when not
// resizable) and the level into its stacking (above the normal windows for
// any level above 0).
// Plain values: any thread.
#pragma once

#include <cstdint>

namespace platform {

// Style-mask bits.
constexpr uint32_t kWindowTitled = 0x1;
constexpr uint32_t kWindowClosable = 0x2;
constexpr uint32_t kWindowMiniaturizable = 0x4;
constexpr uint32_t kWindowResizable = 0x8;

// Stacking levels: higher levels stay in front of lower ones.
constexpr int32_t kWindowLevelNormal = 0;
constexpr int32_t kWindowLevelFloating = 3;  // auxiliary (tool) windows
constexpr int32_t kWindowLevelModalPanel = 8;

struct WindowStyle {
  // The style of a style number (see above).
  explicit WindowStyle(int32_t style_number) noexcept;
  WindowStyle(uint32_t style_mask, int32_t style_level) noexcept : mask(style_mask), level(style_level) {}
  // Titled, miniaturizable and resizable, on the normal level.
  static WindowStyle Fixed() noexcept { return {kWindowTitled | kWindowMiniaturizable | kWindowResizable, 0}; }

  bool operator==(const WindowStyle&) const = default;

  bool IsTitled() const noexcept { return (mask & kWindowTitled) != 0; }
  bool HasCloseBox() const noexcept { return (mask & kWindowClosable) != 0; }
  bool IsResizable() const noexcept { return (mask & kWindowResizable) != 0; }

  uint32_t mask = 0;
  int32_t level = 0;
};

}  // namespace platform
