// The frame: the pane that holds panes, and, built from a spec with a window
// style, the pane that owns a window (ui/windows/window.h).
// A window frame has no parent pane: its rectangle is (0, 0, width, height)
// of its window's content, and the window belongs to the window of the
// parent pane it was built for, if any. The window is created hidden;
// selecting or showing it tells the frame it is shown (state code 4),
// hiding it tells the frame first that it is no longer shown (code 5).
// Sizing a window goes through a window placer (ui/windows/window_placer.h):
// the frame's handlers answer "LWindowPlacer_Grow" with the limits, the
// request is clamped to them (the minimum winning), and the handlers may
// adjust it on "LWindowPlacer_Sizing". Placing a window by its bounds keeps it
// on the screens (platform/screens.h).
// Drawing environment: a window frame starts it (its window, its own
// rectangle as the clip, origin 0, 0); an inner frame takes its parent's,
// narrows the clip to itself and moves the origin to its own top left.
// Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "foundation/runtime/message.h"
#include "ui/geometry/rect.h"
#include "ui/panes/draw_env.h"
#include "ui/panes/pane.h"
#include "ui/windows/window.h"

// Sent with the frame as origin to its owner.
QV_EVENT(LFrame_Constructing);  // only by a frame with a window
QV_EVENT(LFrame_Destructing);
QV_EVENT(LFrame_Close);
QV_EVENT(LFrame_Activate);
QV_EVENT(LFrame_Deactivate);
QV_EVENT(LFrame_Place);

class LFrame : public LPane {
 public:
  // A spec with a window style makes a window frame: no parent pane, a new
  // window (inside `parent`'s window when `parent` is given), then
  // "LFrame_Constructing" to the owner. Otherwise the frame lives in
  // `parent`.
  LFrame(LHandler* owner, LPane* parent, const LWindowSpec& spec = LWindowSpec::Default());
  // Sends "LFrame_Destructing", then destroys the window.
  ~LFrame() override;

  // The window this frame owns; null for a frame inside another pane.
  LWindow* Window() const noexcept { return m_window.get(); }

  // Without a window the rectangle becomes the frame. A window frame takes
  // it as the window's content rectangle on the screen (relative to the
  // parent window's content when the window has a parent), kept on the
  // screens; the frame becomes (0, 0, width, height) of what the window got.
  void SetBounds(const CLRect& rect);
  // Sizes the window within the limits its handlers give (see the header
  // comment) at the top left of `rect`, relative to `parent`'s content when
  // given. Nothing without a window.
  void ResizeWindow(const CLRect& rect, const LWindow* parent);

  // Each does nothing without a window. Select brings the window to the
  // front and makes it key (an auxiliary window is only brought forward);
  // show brings it on screen without making it key; both then apply code 4.
  // Hide applies code 5, then takes the window off screen.
  void SelectWindow();
  void ShowWindow();
  void HideWindow();

  // The window's content and frame rectangles on the screen; all zero
  // without a window.
  CLRect WindowContentRect() const;
  CLRect WindowFrameRect() const;
  // Moves and sizes the window; the frame becomes (0, 0, width, height) of
  // what the window got.
  void SetWindowContentRect(const CLRect& rect);
  void SetTitle(std::string_view title);

  void FillDrawEnv(LDrawEnv& env) override;

 private:
  // The frame as (0, 0, width, height) of the window's content.
  void TakeWindowSize();

  std::unique_ptr<LWindow> m_window;
};
