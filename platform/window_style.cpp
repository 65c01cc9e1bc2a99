#include "platform/window_style.h"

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

}  // namespace

WindowStyle::WindowStyle(int32_t style_number) noexcept {
  const bool known = style_number >= 0 && style_number < static_cast<int32_t>(std::size(kStyles));
  const StyleEntry& entry = known ? kStyles[style_number] : kOtherStyle;
  mask = entry.mask;
  level = entry.level;
}

}  // namespace platform
