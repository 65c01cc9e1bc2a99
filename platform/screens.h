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
//   shortfall and constrains and sets it once more.
// Main thread only (PlaceWindowOnScreen); the others on any thread.
#pragma once

#include <span>

#include "platform/geometry.h"
#include "platform/native_window.h"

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

// Sets the window's content rectangle to `content`, kept on the screens.
void PlaceWindowOnScreen(std::span<const Screen> screens, NativeWindow& window, const Rect& content);

}  // namespace platform
