// The X/Y pad of the pad window: a point in 0..1 on both axes that the
// equipment window maps to pan and tilt. A click toggles tracking (while on,
// the point follows the mouse without a button held) and asks for the
// capture; a drag follows the mouse and ends tracking. The point is the
// mouse's position in the pane's frame as a fraction of its width and
// height, clamped to 0..1 (0 on an axis less than a pixel long).
// Drawn as a background, a one-pixel cross through the centre and a small
// square marker centred on the point.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/panes/pane.h"

// Sent to the parent (origin the pad) whenever the point changes.
QV_EVENT(CPadPane_Change);

class CPadPane : public LPane {
 public:
  static constexpr int32_t kMarkerSize = 7;  // pixels, odd so the point is its centre pixel

  CPadPane(LHandler* owner, LPane* parent);

  float X() const noexcept { return m_x; }
  float Y() const noexcept { return m_y; }
  bool IsTracking() const noexcept { return m_tracking; }
  // Moves the point without telling the parent (the window showing pan and
  // tilt that changed elsewhere).
  void SetPoint(float x, float y);

  // The point for a mouse position in the frame's coordinates; sends
  // "CPadPane_Change" when it moved.
  void Follow(CLPoint where);
  // The marker's rectangle in the frame's coordinates.
  CLRect MarkerRect() const;

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  bool Store(float x, float y);

  float m_x = 0.5f;
  float m_y = 0.5f;
  bool m_tracking = false;
};
