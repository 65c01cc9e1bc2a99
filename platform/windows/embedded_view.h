// A native view that hosts the program's own drawing inside another native
// window (an accessory area of a panel, for instance). The desktop
// (desktop.h) creates it inside a window or unattached; a view is put into a
// window once. Its frame is in the content coordinates of its window. It
// reports to its listener when it has been put into a window, and hands the
// listener a drawing context whenever the platform repaints it; drawing
// coordinates are the view's own (its top left is 0, 0). Whoever holds the
// view owns it: destroying it removes it from its window, with no report to
// its listener any more.
// Main thread only.
#pragma once

#include <vector>

#include "platform/drawing/draw_context.h"
#include "platform/drawing/geometry.h"

namespace platform {

class NativeWindow;

class EmbeddedViewListener {
 public:
  // The view has been put into a window.
  virtual void OnViewAttached() = 0;
  // The view repaints `area` (view coordinates) through `context`.
  virtual void OnViewPaint(DrawContext& context, const std::vector<Rect>& area) = 0;

 protected:
  ~EmbeddedViewListener() = default;
};

// The frame of a new view: a one-pixel square at the window's top left.
constexpr Rect kDefaultEmbeddedViewFrame{0, 0, 1, 1};

class EmbeddedView {
 public:
  EmbeddedView() = default;
  virtual ~EmbeddedView() = default;
  EmbeddedView(const EmbeddedView&) = delete;
  EmbeddedView& operator=(const EmbeddedView&) = delete;

  // The window it is in; null while unattached.
  virtual NativeWindow* Host() const = 0;
  // Puts an unattached view into `window` and reports OnViewAttached; a view
  // that is in a window already stays where it is.
  virtual void AttachTo(NativeWindow& window) = 0;
  virtual Rect Frame() const = 0;
  virtual void SetFrame(const Rect& frame) = 0;
};

}  // namespace platform
