#include "ui/windows/window_placer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "platform/windows/desktop.h"
#include "platform/windows/screens.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace {

constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

// Whether the window frame, moved by `shift`, would cross the edge.
bool PastEdge(int32_t frame_edge, int64_t shift, int32_t area_edge) { return frame_edge + shift > area_edge; }

}  // namespace

LWindowPlacer::LWindowPlacer(LWindow* window, bool main_screen) : m_window(window) {
  const CLRect content = window ? window->GetContentRectGlobal() : CLRect{};
  m_width = SizeOf(content.Width());
  m_height = SizeOf(content.Height());
  const std::vector<platform::Screen> screens = platform::SystemDesktop().Screens();
  const platform::Screen* screen = nullptr;
  if (!screens.empty()) {
    if (!main_screen) screen = platform::ScreenOfRect(screens, ToPlatform(content));
    if (!screen) screen = &screens.front();
  }
  if (screen) {
    // The visible area less the window's decoration on each side.
    const CLRect frame = window ? window->FrameRectForContent(content) : content;
    const CLRect visible = FromPlatform(screen->visible);
    m_screen = {Saturate32(int64_t{visible.left} + content.left - frame.left),
                Saturate32(int64_t{visible.top} + content.top - frame.top),
                Saturate32(int64_t{visible.right} - (int64_t{frame.right} - content.right)),
                Saturate32(int64_t{visible.bottom} - (int64_t{frame.bottom} - content.bottom))};
  } else {
    m_screen = {0, 0, kNoLimit, kNoLimit};
  }
  m_max_width = SizeOf(m_screen.Width());
  m_max_height = SizeOf(m_screen.Height());
}

void LWindowPlacer::SetSize(int32_t min_width, int32_t min_height) {
  m_min_width = std::min(min_width, m_max_width);
  m_min_height = std::min(min_height, m_max_height);
}

void LWindowPlacer::SetSizeRequest(int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height) {
  const int32_t screen_width = SizeOf(m_screen.Width());
  const int32_t screen_height = SizeOf(m_screen.Height());
  m_min_width = std::min(min_width, screen_width);
  m_min_height = std::min(min_height, screen_height);
  m_max_width = std::min(max_width, screen_width);
  m_max_height = std::min(max_height, screen_height);
}

void LWindowPlacer::LimitPrefer(int32_t width, int32_t height) {
  m_width = std::min(width, m_max_width);
  m_height = std::min(height, m_max_height);
}

void LWindowPlacer::Negotiate(int32_t width, int32_t height) {
  LHandler* frame = m_window ? static_cast<LHandler*>(m_window->GetFrame()) : nullptr;
  LMessage(LWindowPlacer_Grow, this, frame).Send();
  m_width = std::max(std::min(width, m_max_width), m_min_width);
  m_height = std::max(std::min(height, m_max_height), m_min_height);
  LMessage(LWindowPlacer_Sizing, this, frame).Send();
}

void KeepWindowVisible(const KeepVisibleSpec& desc, LFrame& frame) {
  LWindow* const window = frame.Window();
  if (!window || !window->Native()) return;
  const CLRect content = window->GetContentRectGlobal();
  const CLRect window_frame = window->GetFrameRectGlobal();
  const std::vector<platform::Screen> screens = platform::SystemDesktop().Screens();
  const CLRect area = screens.empty() ? CLRect{0, 0, kNoLimit, kNoLimit} : FromPlatform(screens.front().visible);
  const int64_t step_x = desc.step_x;
  const int64_t step_y = desc.step_y;
  const int64_t x0 = content.left;
  const int64_t y0 = content.top;
  int64_t x = x0;
  int64_t y = y0;
  auto past_right = [&] { return PastEdge(window_frame.right, x - x0, area.right); };
  auto past_bottom = [&] { return PastEdge(window_frame.bottom, y - y0, area.bottom); };
  auto probe_at = [&](int64_t left, int64_t top) {
    return CLRect{Saturate32(left), Saturate32(top), Saturate32(left + step_x), Saturate32(top + step_y)};
  };

  // The other shown windows' probes, taken once: the search tries many
  // places, and walking the windows in screen order again for each would
  // make placing the n-th window cost n^2.
  std::vector<CLRect> others;
  for (LWindow* other = LWindow::Next(nullptr); other; other = LWindow::Next(other)) {
    if (other == window || !other->IsVisible()) continue;
    const CLRect other_content = other->GetContentRectGlobal();
    others.push_back(probe_at(other_content.left, other_content.top));
  }
  for (;;) {
    const CLRect probe = probe_at(x, y);
    const bool covers =
        std::any_of(others.begin(), others.end(), [&](const CLRect& other) { return probe.Overlaps(other); });
    if (!covers) break;
    switch (desc.mode) {
      case KeepVisibleSpec::kModeRows:
        x += step_x;
        if (past_right()) {
          y += step_y;
          x = x0;
          if (past_bottom()) return;
        }
        break;
      case KeepVisibleSpec::kModeColumns:
        y += step_y;
        if (past_bottom()) {
          x += step_x;
          if (past_right()) x = x0;
          y = y0;
        }
        break;
      case KeepVisibleSpec::kModeDiagonal:
        x += step_x;
        y += step_y;
        if (past_right()) x = x0;
        if (past_bottom()) y = y0;
        break;
      default:
        return;
    }
    if (x == x0 && y == y0) return;
  }
  if (x == x0 && y == y0) return;
  CLRect moved = content;
  moved.Offset(Saturate32(x - x0), Saturate32(y - y0));
  frame.SetWindowContentRect(moved);
}

namespace {

// The visible area of the screen that holds `content` (else the first
// screen), and how far `window`'s frame reaches out around its content.
struct SScreenRoom {
  CLRect area;
  int64_t left_inset = 0;
  int64_t top_inset = 0;
  int64_t right_inset = 0;
  int64_t bottom_inset = 0;
};

std::optional<SScreenRoom> ScreenRoom(const LWindow* window, const CLRect& content) {
  const std::vector<platform::Screen> screens = platform::SystemDesktop().Screens();
  if (screens.empty()) return std::nullopt;
  const platform::Screen* screen = platform::ScreenOfRect(screens, ToPlatform(content));
  if (!screen) screen = &screens.front();
  // The decoration, measured around a plain rectangle: the stored one may be
  // too far out for the frame around it to be told.
  constexpr int32_t kProbe = 100;
  const CLRect probe{0, 0, kProbe, kProbe};
  const CLRect decorated = window ? window->FrameRectForContent(probe) : probe;
  return SScreenRoom{FromPlatform(screen->visible), std::max<int64_t>(0, -int64_t{decorated.left}),
                     std::max<int64_t>(0, -int64_t{decorated.top}),
                     std::max<int64_t>(0, int64_t{decorated.right} - kProbe),
                     std::max<int64_t>(0, int64_t{decorated.bottom} - kProbe)};
}

}  // namespace

CLRect KeptOnScreens(const LWindow* window, const CLRect& content) {
  const std::optional<SScreenRoom> room = ScreenRoom(window, content);
  if (!room) return content;
  const CLRect& area = room->area;
  const int64_t left_inset = room->left_inset;
  const int64_t top_inset = room->top_inset;
  const int64_t right_inset = room->right_inset;
  const int64_t bottom_inset = room->bottom_inset;
  const int64_t room_width = std::max<int64_t>(0, area.Width() - left_inset - right_inset);
  const int64_t room_height = std::max<int64_t>(0, area.Height() - top_inset - bottom_inset);
  const int64_t width = std::clamp<int64_t>(content.Width(), 0, room_width);
  const int64_t height = std::clamp<int64_t>(content.Height(), 0, room_height);
  const int64_t min_left = int64_t{area.left} + left_inset;
  const int64_t min_top = int64_t{area.top} + top_inset;
  const int64_t left = std::clamp<int64_t>(content.left, min_left, min_left + room_width - width);
  const int64_t top = std::clamp<int64_t>(content.top, min_top, min_top + room_height - height);
  return {Saturate32(left), Saturate32(top), Saturate32(left + width), Saturate32(top + height)};
}

CLRect PlacedBeside(const LWindow* window, const CLRect& content) {
  const CLRect kept = KeptOnScreens(window, content);
  const std::optional<SScreenRoom> room = ScreenRoom(window, kept);
  if (!room) return kept;
  const CLRect& area = room->area;
  const int64_t left_inset = room->left_inset;
  const int64_t top_inset = room->top_inset;
  const int64_t right_inset = room->right_inset;
  const int64_t bottom_inset = room->bottom_inset;
  const int64_t width = kept.Width();
  const int64_t height = kept.Height();

  // The other shown windows' frames, and their title bars: the strip of
  // the frame above the content (the menu bar with it).
  std::vector<CLRect> others;
  std::vector<CLRect> others_bars;
  for (LWindow* other = LWindow::Next(nullptr); other; other = LWindow::Next(other)) {
    if (other == window || !other->IsVisible()) continue;
    const CLRect frame = other->GetFrameRectGlobal();
    others.push_back(frame);
    others_bars.push_back({frame.left, frame.top, frame.right, std::max(frame.top, other->GetContentRectGlobal().top)});
  }
  const auto overlaps = [](int64_t left, int64_t top, int64_t right, int64_t bottom, const CLRect& other) {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  };
  // How a window whose content starts at (left, top) would stand: wholly on
  // the screen and clear of every other window (kClear); or over another's
  // body but over no other's title bar, so that every title bar shows while
  // it stands in front of them (kBarsShown); or over a title bar, or off the
  // screen (kRefused). Better stands come first. (A window over another's
  // body always has its own title bar over that window or its title bar
  // under it: none stands clear of every title bar whichever comes to the
  // front.)
  enum class Stand { kClear, kBarsShown, kRefused };
  const auto stand = [&](int64_t left, int64_t top) {
    const int64_t frame_left = left - left_inset;
    const int64_t frame_top = top - top_inset;
    const int64_t frame_right = left + width + right_inset;
    const int64_t frame_bottom = top + height + bottom_inset;
    if (frame_left < area.left || frame_top < area.top || frame_right > area.right || frame_bottom > area.bottom) {
      return Stand::kRefused;
    }
    const auto covers = [&](const CLRect& other) {
      return overlaps(frame_left, frame_top, frame_right, frame_bottom, other);
    };
    if (std::none_of(others.begin(), others.end(), covers)) return Stand::kClear;
    return std::any_of(others_bars.begin(), others_bars.end(), covers) ? Stand::kRefused : Stand::kBarsShown;
  };
  const auto fits = [&](int64_t left, int64_t top) { return stand(left, top) == Stand::kClear; };
  if (fits(kept.left, kept.top)) return kept;

  constexpr int64_t kGap = 4;  // between two windows side by side
  bool found = false;
  int64_t best_left = 0;
  int64_t best_top = 0;
  int64_t best_distance = 0;
  Stand wanted = Stand::kClear;
  const auto consider = [&](int64_t left, int64_t top) {
    if (stand(left, top) > wanted) return;  // a better stand always does
    const int64_t dx = left - kept.left;
    const int64_t dy = top - kept.top;
    const int64_t distance = dx * dx + dy * dy;
    if (found && distance >= best_distance) return;
    found = true;
    best_left = left;
    best_top = top;
    best_distance = distance;
  };
  for (const CLRect& other : others) {
    const int64_t right_of = int64_t{other.right} + kGap + left_inset;
    const int64_t left_of = int64_t{other.left} - kGap - right_inset - width;
    const int64_t below = int64_t{other.bottom} + kGap + top_inset;
    const int64_t above = int64_t{other.top} - kGap - bottom_inset - height;
    for (const int64_t top : {int64_t{kept.top}, int64_t{other.top} + top_inset}) {
      consider(right_of, top);
      consider(left_of, top);
    }
    for (const int64_t left : {int64_t{kept.left}, int64_t{other.left} + left_inset}) {
      consider(left, below);
      consider(left, above);
    }
  }
  // None of those is clear: the nearest clear place at an edge of the screen
  // or of another window; failing that, the screen is full, the nearest such
  // place, or one just below another's title bar, that keeps every title bar
  // in sight.
  if (!found) {
    std::vector<int64_t> lefts{kept.left, int64_t{area.left} + left_inset, int64_t{area.right} - right_inset - width};
    std::vector<int64_t> tops{kept.top, int64_t{area.top} + top_inset, int64_t{area.bottom} - bottom_inset - height};
    for (size_t index = 0; index < others.size(); ++index) {
      const CLRect& other = others[index];
      lefts.insert(lefts.end(), {int64_t{other.left} + left_inset, int64_t{other.right} + kGap + left_inset,
                                 int64_t{other.left} - kGap - right_inset - width,
                                 int64_t{other.right} - right_inset - width});
      tops.insert(tops.end(), {int64_t{other.top} + top_inset, int64_t{other.bottom} + kGap + top_inset,
                               int64_t{other.top} - kGap - bottom_inset - height,
                               int64_t{others_bars[index].bottom} + kGap + top_inset});
    }
    for (const Stand next : {Stand::kClear, Stand::kBarsShown}) {
      wanted = next;
      for (const int64_t top : tops) {
        for (const int64_t left : lefts) consider(left, top);
      }
      if (found) break;
    }
  }
  if (!found) return kept;
  return {Saturate32(best_left), Saturate32(best_top), Saturate32(best_left + width), Saturate32(best_top + height)};
}

void SelectWindowPlaced(LFrame& frame, bool& placed) {
  if (!placed && frame.Window() && !frame.Window()->IsVisible()) {
    frame.SetWindowContentRect(PlacedBeside(frame.Window(), frame.WindowContentRect()));
  }
  placed = true;
  frame.SelectWindow();
}
