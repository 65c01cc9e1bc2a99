// The screens of the desktop and the rules that keep a window on them.
// Each screen has its bounds and its visible area (the bounds less the
// desktop's panels and menu bars), both global; the first screen of a list is
// the main screen. The functions here work on a list of screens given to them
// (the desktop answers the current list), so they hold no state:
// - a rectangle belongs to the screen whose bounds overlap it the most (the
//   first screen wins a tie);
// - a window is kept on its screen by shifting its frame (title bar included)
//   into the screen's visible area, left and top edges winning when the
//   window is larger than the area;
// - placing a window constrains the request, sets it, and when the platform
//   gave less room or another place than asked, widens the request by the
//   shortfall and constrains and sets it once more;
// - the screens' bounds (all, or all but the main screen) make one bounding
//   rectangle; a rectangle clipped to the visible screens becomes the
//   bounding rectangle of its parts on each screen's visible area, all zero
//   when it lies on none.
// Main thread only (PlaceWindowOnScreen); the others on any thread.
#pragma once

#include <span>

#include "platform/drawing/geometry.h"
#include "platform/windows/native_window.h"

namespace platform {

struct Screen {
  Rect bounds;
  Rect visible;

  bool operator==(const Screen&) const = default;
};

// The screen whose bounds overlap `rect` with the largest area; null when
// none overlaps it.
const Screen* ScreenOfRect(std::span<const Screen> screens, const Rect& rect);

// `content` moved so that its window frame `frame` (the frame the window
// would have around `content`) lies inside the visible area of the screen of
// `content`, or of the main screen when no screen holds it. Unchanged without
// screens.
Rect ConstrainToScreen(std::span<const Screen> screens, const Rect& content, const Rect& frame);

// The bounding rectangle of the bounds of every screen, the main one left out
// when `exclude_main`; all zero when no screen is left.
Rect ScreensBounds(std::span<const Screen> screens, bool exclude_main);

// The bounding rectangle of the parts of `rect` on each screen's visible
// area; all zero when it meets none.
Rect ClipToVisibleScreens(std::span<const Screen> screens, const Rect& rect);

// The main screen's bounds clipped to the visible screens; all zero without
// screens.
Rect GetMainDisplayUsableRect(std::span<const Screen> screens);

// Sets the window's content rectangle to `content`, kept on the screens.
void PlaceWindowOnScreen(std::span<const Screen> screens, NativeWindow& window, const Rect& content);

}  // namespace platform
