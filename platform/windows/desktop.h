// The desktop: creates the program's native windows, keeps their
// front-to-back order and the key window, and lists the screens.
// Stacking: a window with a higher level (window_style.h; an auxiliary
// window floats at least at kWindowLevelFloating) stays in front of the
// windows of lower levels; within a level the window brought forward last is
// in front. Selecting a window brings it to the front of its level and makes
// it the key window, except an auxiliary window, which is only brought
// forward and told it is active. Showing brings a hidden window on screen
// without making it key, directly behind the front window of its own kind
// (in front when there is none of its kind). Hiding takes it off screen; when
// it was the key window, the front module or dialog window still on screen
// becomes key.
// The linked platform backend provides the one desktop of a program: the
// headless backend keeps windows and screens in memory, the Qt backend makes
// top-level widgets and reads QScreen.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/windows/embedded_view.h"
#include "platform/drawing/geometry.h"
#include "platform/windows/native_window.h"
#include "platform/windows/screens.h"

namespace platform {

class Desktop {
 public:
  Desktop() = default;
  virtual ~Desktop() = default;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // A new hidden window, reporting to `listener` (which must outlive it);
  // `parent` is the window it belongs to, or null. Null when the platform
  // could make no window.
  virtual std::unique_ptr<NativeWindow> CreateWindow(const NativeWindowSpec& desc, NativeWindow* parent,
                                                     WindowListener& listener) = 0;

  // A new view inside `host` (reported to `listener` as attached before this
  // answers), or unattached when `host` is null; `listener` must outlive it.
  // Null when the platform could make no view.
  virtual std::unique_ptr<EmbeddedView> CreateEmbeddedView(NativeWindow* host, EmbeddedViewListener& listener) = 0;

  // Select and show answer as the rules above say; showing a window on
  // screen and hiding a hidden one do nothing.
  virtual void SelectWindow(NativeWindow& window) = 0;
  virtual void ShowWindow(NativeWindow& window) = 0;
  virtual void HideWindow(NativeWindow& window) = 0;
  // Makes a window that is on screen the key window, whatever its kind.
  virtual void MakeKey(NativeWindow& window) = 0;

  // The program's windows on screen, front to back.
  virtual std::vector<NativeWindow*> FrontToBack() const = 0;
  // The window that takes the keys; null when none of the program's has.
  virtual NativeWindow* KeyWindow() const = 0;
  // The front window on screen whose content rectangle holds the global
  // point; null when none does.
  virtual NativeWindow* WindowAt(Point point) const = 0;
  // Where the pointer is now, in global coordinates; none when the platform
  // cannot tell (no pointer, or a session that does not say).
  virtual std::optional<Point> PointerPosition() const = 0;

  // The screens, the main screen first; empty when there is no display.
  virtual std::vector<Screen> Screens() const = 0;
};

// The backend's desktop (defined by the platform backend linked in).
Desktop& SystemDesktop();

}  // namespace platform
