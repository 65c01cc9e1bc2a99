// The curve editor's graph: one transfer curve drawn over a quarter grid,
// whose points the mouse adds, drags and deletes.
// Mapping: a point (x, y) in 0..1 sits at X = left + (w - 1) x,
// Y = (bottom - 1) - (h - 1) y (rounded); a pixel maps back the same way,
// with 0 on an axis the pane is less than 2 pixels across.
// Mouse: a click on a point picks it, a Shift-click deletes it (the curve
// keeps its end points), a click elsewhere adds a point there and picks it;
// moving with the button down moves the picked point (past its neighbours,
// swallowing them). Hovering highlights the point under the pointer; with
// Shift over a point the delete cursor ("CGRAPHEDIT_DEL") shows. Every edit
// goes through the curve, so it is undoable and its listeners hear it.
// The curve is not owned; with none, only the grid is drawn and the mouse
// does nothing.
// Main thread only.
#pragma once

#include <cstdint>

#include "levels/attenuator/att_curves.h"
#include "ui/panes/pane.h"

class CGraphEditPane final : public LPane {
 public:
  static constexpr int32_t kHitRadius = 3;  // a point within this many pixels on both axes is hit
  static constexpr char kDeleteCursor[] = "CGRAPHEDIT_DEL";

  CGraphEditPane(LHandler* owner, LPane* parent);
  ~CGraphEditPane() override;

  // Listens to the new curve instead of the old one and redraws.
  void SetCurve(CAttCurve* curve);
  CAttCurve* Curve() const noexcept { return m_curve; }
  int32_t HotPoint() const noexcept { return m_hot; }

  // Frame coordinates (the parent's), see the header comment.
  CLPoint PointToPixel(SAttPoint point) const noexcept;
  SAttPoint PixelToPoint(CLPoint pixel) const noexcept;
  // The first point drawn within kHitRadius of the pixel, or -1.
  int32_t PointAt(CLPoint pixel) const noexcept;

  // The mouse at `pixel` (frame coordinates) with the modifier flags.
  void MouseDown(CLPoint pixel, uint32_t modifiers);
  void MouseDrag(CLPoint pixel);
  void MouseUp();
  // True when the delete cursor should show.
  bool MouseHover(CLPoint pixel, uint32_t modifiers);
  void MouseLeave();

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  static void CurveChanged(void* context, CAttCurve* curve);
  void SetHot(int32_t hot);
  CLPoint MousePixel();

  CAttCurve* m_curve = nullptr;
  int32_t m_hot = -1;
};
