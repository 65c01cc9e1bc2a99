// One native window, as the user interface's window list sees it.
// The desktop (desktop.h) creates a window from a description: the framework's
// window kind (1 module, 2 auxiliary, 3 dialog), a window style
// (window_style.h), a title and a content rectangle in global coordinates.
// The window is created hidden. Whoever holds it owns it: destroying it closes
// the native window and takes it out of the desktop's order, with no event to
// its listener any more. Everything the platform reports about the window
// (close box, activation, key state, drawing, mouse, moves) reaches the
// window's listener as a WindowEvent (the listener paints during kUpdate); a
// size the user drags is first offered to the listener, which answers the
// content size to take. Keys pressed and released while the window has the
// keys reach the listener as KeyEvents.
// Rectangles are in global coordinates unless said otherwise; the content
// rectangle is the drawable inside, the frame rectangle includes the title
// bar and borders.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/draw_context.h"
#include "platform/drawing/geometry.h"
#include "platform/input/key_event.h"
#include "platform/windows/window_style.h"

namespace platform {

// Window kinds. An auxiliary window floats above the other windows and is
// not made key when it is selected.
constexpr uint32_t kWindowKindModule = 1;
constexpr uint32_t kWindowKindAuxiliary = 2;
constexpr uint32_t kWindowKindDialog = 3;

enum class WindowEvent {
  kClose,            // the user asked to close the window
  kActivate,         // the window became the active (main) window
  kDeactivate,       // it stopped being the active window
  kUpdate,           // it has an invalid area to draw
  kClick,            // a mouse button went down in it
  kCursor,           // the mouse moved over it
  kWheel,            // scroll wheel
  kPlace,            // it moved or changed size
  kBackgroundClick,  // a click in it while another window was in front
  kContextClick,     // a context (secondary) click
  kFocus,            // it became the key window
  kUnfocus,          // it stopped being the key window
};

class WindowListener {
 public:
  virtual void OnWindowEvent(WindowEvent event) = 0;
  // The user drags the window to a new content size: answers the size to
  // take instead.
  virtual Size ConstrainContentSize(Size proposed) = 0;
  // A key went down or up (KeyEvent::Kind::kDown or kUp) in the window.
  virtual void OnKeyEvent(KeyEvent event) { static_cast<void>(event); }
  // A key with Ctrl, Alt or Meta is offered here first, before the window
  // sees it: true when the program took it as a menu's key equivalent (the
  // window then never sees the key).
  virtual bool OnKeyEquivalent(const KeyEvent& event) {
    static_cast<void>(event);
    return false;
  }

 protected:
  ~WindowListener() = default;
};

// The content rectangle of a new window when its creator names none.
constexpr Rect kDefaultContentRect{40, 40, 160, 120};

struct NativeWindowSpec {
  uint32_t kind = kWindowKindModule;
  WindowStyle style{0};
  std::string title;
  Rect content = kDefaultContentRect;
};

class NativeWindow {
 public:
  NativeWindow() = default;
  virtual ~NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  virtual uint32_t Kind() const = 0;
  virtual const WindowStyle& Style() const = 0;
  // On screen (shown and not hidden since).
  virtual bool IsVisible() const = 0;

  virtual Rect ContentRect() const = 0;
  virtual Rect FrameRect() const = 0;
  // The frame rectangle this window would have around `content`.
  virtual Rect FrameRectForContent(const Rect& content) const = 0;
  // Moves and sizes the window; the platform may adjust the rectangle (read
  // it back with ContentRect). A change reports WindowEvent::kPlace.
  virtual void SetContentRect(const Rect& content) = 0;

  virtual std::string Title() const = 0;
  virtual void SetTitle(std::string_view title) = 0;
  // Moves the window to another stacking level (window_style.h), keeping it
  // on screen when it was; Style().level answers the new level.
  virtual void SetLevel(int32_t level) = 0;

  // Marks a part of the content (window coordinates: the content's top left
  // is 0, 0) for drawing; WindowEvent::kUpdate follows.
  virtual void InvalRect(const Rect& rect) = 0;
  // Draws the invalid area now (WindowEvent::kUpdate at once when there is
  // one).
  virtual void UpdateNow() = 0;
  // While the window reports WindowEvent::kUpdate: the surface of that paint
  // pass and the area it repaints (window coordinates). Outside one: null and
  // no rectangles.
  virtual DrawContext* PaintSurface() = 0;
  virtual std::vector<Rect> PaintArea() const = 0;
};

}  // namespace platform
