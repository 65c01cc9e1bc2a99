#include "platform/windows/window_style.h"

#include <iterator>

namespace platform {
namespace {

struct StyleEntry {
  uint32_t mask;
  int32_t level;
};

// Indexed by style number.
constexpr StyleEntry kStyles[] = {
    {1, 8},   // 0: titled dialog on the modal-panel level
    {9, 8},   // 1: titled, resizable, modal-panel level
    {1, 8},   // 2
    {7, 0},   // 3: titled, closable, miniaturizable
    {5, 0},   // 4: titled, miniaturizable
    {0, 0},   // 5: borderless
    {15, 0},  // 6: titled, closable, miniaturizable, resizable
    {13, 0},  // 7: titled, miniaturizable, resizable
    {3, 0},   // 8: titled, closable
    {15, 0},  // 9
    {0, 0},   // 10
    {1, 8},   // 11: titled dialog on the modal-panel level
    {0, 0},   // 12
};

constexpr StyleEntry kOtherStyle = {kWindowTitled | kWindowClosable, kWindowLevelNormal};

constexpr uint32_t kPanelOtherMask = kWindowTitled | kWindowUtility;
constexpr int32_t kPanelBorderless = 6;

// Indexed by panel kind.
constexpr uint32_t kPanelMasks[] = {
    kPanelOtherMask,  // 0: not a panel kind
    0x13,             // 1: titled, closable utility window
    0x1D,             // 2: titled, miniaturizable, resizable utility window
    0x1F,             // 3: all of them
    0x1F,             // 4
    0x11,             // 5: titled utility window
    0,                // 6: borderless
};

}  // namespace

WindowStyle WindowStyle::Panel(int32_t panel_kind, uint32_t flags) noexcept {
  const bool known = panel_kind >= 0 && panel_kind < static_cast<int32_t>(std::size(kPanelMasks));
  WindowStyle style(known ? kPanelMasks[panel_kind] : kPanelOtherMask,
                    (flags & kPanelStaysOnTop) ? kWindowLevelFloatingOnTop : kWindowLevelFloating);
  style.key_only_when_needed = (flags & kPanelStaysOnDeactivate) == 0;
  style.stays_on_deactivate = (flags & kPanelStaysOnDeactivate) != 0;
  style.ignores_mouse = panel_kind == kPanelBorderless;
  return style;
}

WindowStyle::WindowStyle(int32_t style_number) noexcept {
  const bool known = style_number >= 0 && style_number < static_cast<int32_t>(std::size(kStyles));
  const StyleEntry& entry = known ? kStyles[style_number] : kOtherStyle;
  mask = entry.mask;
  level = entry.level;
}

}  // namespace platform
