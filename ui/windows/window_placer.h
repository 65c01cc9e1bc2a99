// Window sizes and places: the placer through which a window's frame and
// its owners agree on the window's smallest and largest content size, and the
// staggering that keeps a new window off the corners of the windows already
// open.
// Negotiating a size: the placer starts with a minimum of 40 x 40 and a
// maximum of the largest content that fits the visible area of its screen;
// "LWindowPlacer_Grow" goes from the placer to the window's frame, whose
// handlers set the limits; the requested width and height are clamped to the
// maximum and then raised to the minimum (so the minimum wins when the two
// cross); "LWindowPlacer_Sizing" then lets the handlers change the size.
// Staggering: a probe square of the description's steps at the window's content top
// left must not overlap the same square at any other window's content top
// left; while it does, the probe moves by the mode (0 rightwards, then down a
// row; 1 downwards, then right a column; 2 diagonally, each axis starting
// over at the main screen's visible edge). It gives up without moving when
// the probe comes back to its start (or, in mode 0, runs past the bottom).
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "ui/geometry/rect.h"

class LFrame;
class LWindow;

// Sent with the placer as origin to the window's frame.
QV_EVENT(LWindowPlacer_Grow);
QV_EVENT(LWindowPlacer_Sizing);
QV_EVENT(LWindowPlacer_Prefer);

class LWindowPlacer : public LHandler {
 public:
  static constexpr int32_t kMinimumSize = 40;  // before any handler sets limits

  // Screen: the main screen when `main_screen` is set, else the screen that
  // holds the window (the main screen when none does). The size starts as
  // the window's content size.
  LWindowPlacer(LWindow* window, bool main_screen);

  LWindow* Window() const noexcept { return m_window; }
  int32_t Width() const noexcept { return m_width; }
  int32_t Height() const noexcept { return m_height; }
  int32_t MinWidth() const noexcept { return m_min_width; }
  int32_t MinHeight() const noexcept { return m_min_height; }
  int32_t MaxWidth() const noexcept { return m_max_width; }
  int32_t MaxHeight() const noexcept { return m_max_height; }
  // The visible area of the screen as a window content rectangle (the
  // window's title bar and borders kept inside the area).
  const CLRect& ScreenContentRect() const noexcept { return m_screen; }

  // Sets the minimum, each side held to the maximum.
  void SetSize(int32_t min_width, int32_t min_height);
  // Sets minimum and maximum, each side held to the screen's size.
  void SetSizeRequest(int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height);
  // Sets the size, each side held to the maximum.
  void LimitPrefer(int32_t width, int32_t height);

  // Asks the frame for the limits, clamps `width` and `height` to them,
  // lets the frame adjust the result; Width() and Height() then hold it.
  void Negotiate(int32_t width, int32_t height);

 private:
  LWindow* const m_window;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_min_width = kMinimumSize;
  int32_t m_min_height = kMinimumSize;
  int32_t m_max_width = 0;
  int32_t m_max_height = 0;
  CLRect m_screen;
};

struct KeepVisibleSpec {
  static constexpr uint32_t kModeRows = 0;      // rightwards, then down a row
  static constexpr uint32_t kModeColumns = 1;   // downwards, then right a column
  static constexpr uint32_t kModeDiagonal = 2;  // both at once
  static constexpr uint32_t kStep = 18;         // default step, both ways

  // Mode 2, steps 18 and 18.
  void Init() noexcept { *this = KeepVisibleSpec{}; }

  uint32_t mode = kModeDiagonal;
  uint32_t step_x = kStep;
  uint32_t step_y = kStep;
};

// Moves a window frame's window off the top-left corners of the other windows
// on screen (see the header comment). Nothing for a frame without a window.
void KeepWindowVisible(const KeepVisibleSpec& desc, LFrame& frame);

// A stored content rectangle (from preferences or a document, so possibly
// far off every screen or near the ends of the coordinate range) brought
// onto the visible screens: no larger than the visible area of the screen
// that holds most of it (the main screen when none does), less the window's
// decoration, and moved so that its frame lies inside that area. Unchanged
// without screens. `window` gives the decoration; null: none.
CLRect KeptOnScreens(const LWindow* window, const CLRect& content);

// Where a window opening without a place of its own goes: `content` kept on
// the screens when its frame (decoration included) covers no other shown
// window; otherwise the place of that size nearest to it, beside one of the
// other windows (right of, below, left of or above it, in line with it or
// with `content`), whose frame lies wholly on the screen and covers none.
// Failing that, the nearest such place at an edge of the screen or of
// another window; and when the screen has none (it is full), every title bar
// stays in sight: the nearest place wholly on the screen there, or just below
// another window's title bar, whose frame covers no other window's title bar
// (its strip of the frame above the content; the window opens in front of
// them). `content` kept on the screens when there is none of these either.
CLRect PlacedBeside(const LWindow* window, const CLRect& content);

// Brings a window frame's window to the front; while `placed` is false it
// first moves beside the other windows (PlacedBeside). `placed` is then set.
void SelectWindowPlaced(LFrame& frame, bool& placed);
