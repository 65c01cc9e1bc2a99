#include "platform/windows/screens.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

int64_t OverlapArea(const Rect& a, const Rect& b) {
  const int64_t width = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
  const int64_t height = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The shift that brings [low, high) inside [area_low, area_high): first left
// (up) by what lies beyond the far edge, then right (down) by what lies
// before the near edge, so that the near edge wins.
int64_t Shift(int64_t low, int64_t high, int64_t area_low, int64_t area_high) {
  int64_t shift = 0;
  if (high > area_high) shift = area_high - high;
  if (low + shift < area_low) shift += area_low - (low + shift);
  return shift;
}

Rect Moved(const Rect& rect, int64_t dx, int64_t dy) {
  return {Saturate(rect.left + dx), Saturate(rect.top + dy), Saturate(rect.right + dx), Saturate(rect.bottom + dy)};
}

// The bounding rectangle of both; an empty one adds nothing.
Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The common part; all zero when there is none.
Rect Intersection(const Rect& a, const Rect& b) {
  const Rect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return common.IsEmpty() ? Rect{} : common;
}

}  // namespace

Rect ScreensBounds(std::span<const Screen> screens, bool exclude_main) {
  Rect bounds;
  for (size_t i = exclude_main ? 1 : 0; i < screens.size(); ++i) bounds = Union(bounds, screens[i].bounds);
  return bounds;
}

Rect ClipToVisibleScreens(std::span<const Screen> screens, const Rect& rect) {
  Rect clipped;
  for (const Screen& screen : screens) clipped = Union(clipped, Intersection(rect, screen.visible));
  return clipped;
}

Rect GetMainDisplayUsableRect(std::span<const Screen> screens) {
  return screens.empty() ? Rect{} : ClipToVisibleScreens(screens, screens.front().bounds);
}

const Screen* ScreenOfRect(std::span<const Screen> screens, const Rect& rect) {
  const Screen* best = nullptr;
  int64_t best_area = 0;
  for (const Screen& screen : screens) {
    const int64_t area = OverlapArea(screen.bounds, rect);
    if (area > best_area) {
      best = &screen;
      best_area = area;
    }
  }
  return best;
}

Rect ConstrainToScreen(std::span<const Screen> screens, const Rect& content, const Rect& frame) {
  if (screens.empty()) return content;
  const Screen* screen = ScreenOfRect(screens, content);
  if (!screen) screen = &screens.front();
  const Rect& area = screen->visible;
  return Moved(content, Shift(frame.left, frame.right, area.left, area.right),
               Shift(frame.top, frame.bottom, area.top, area.bottom));
}

void PlaceWindowOnScreen(std::span<const Screen> screens, NativeWindow& window, const Rect& content) {
  const Rect constrained = ConstrainToScreen(screens, content, window.FrameRectForContent(content));
  window.SetContentRect(constrained);
  const Rect given = window.ContentRect();
  const int64_t short_width = content.Width() - given.Width();
  const int64_t short_height = content.Height() - given.Height();
  const bool moved = given.left != constrained.left || given.top != constrained.top;
  if (short_width <= 0 && short_height <= 0 && !moved) return;
  Rect widened = content;
  widened.right = Saturate(widened.right + std::max<int64_t>(short_width, 0));
  widened.bottom = Saturate(widened.bottom + std::max<int64_t>(short_height, 0));
  window.SetContentRect(ConstrainToScreen(screens, widened, window.FrameRectForContent(widened)));
}

}  // namespace platform
