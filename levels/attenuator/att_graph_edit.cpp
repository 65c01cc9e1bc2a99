/*
 * Draws one transfer curve over a quarter grid and turns mouse messages into edits of its points.
 * Handle converts the pointer to frame coordinates and calls MouseDown, MouseDrag, MouseUp or
 * MouseHover, which find a point with PointAt and change the curve; the curve's notice then
 * repaints the pane through CurveChanged. All of them share m_hot, the index of the picked or
 * hovered point, or -1. A drag needs the mouse capture that the click asked for, and hovering is
 * tested only without it.
 */
#include "levels/attenuator/att_graph_edit.h"

#include <algorithm>
#include <cmath>

#include "foundation/graphics/color_cache.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/res_cursor.h"

namespace {

constexpr uint32_t kGridGrey = 2;   // 128
constexpr uint32_t kPaperGrey = 4;  // 255
constexpr LRGB kHotColor{255, 0, 0};

// Made once for every graph, kept for the process's life.
const LHandle<LResCursor>& DeleteCursor() {
  static LHandle<LResCursor> cursor;
  if (!cursor) cursor = LHandle<LResCursor>(new LResCursor(LResKey(CGraphEditPane::kDeleteCursor)));
  return cursor;
}

int32_t RoundToPixel(float value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

CGraphEditPane::CGraphEditPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {}

CGraphEditPane::~CGraphEditPane() {
  if (m_curve) m_curve->RemoveListener(this, &CGraphEditPane::CurveChanged);
}

// Accepts null, and also the curve already shown. The pointer is not owned and is used again on
// the next call and in the destructor, so a curve must be taken out here before it is destroyed.
// The hot index belonged to the old curve and is cleared.
void CGraphEditPane::SetCurve(CAttCurve* curve) {
  if (m_curve) m_curve->RemoveListener(this, &CGraphEditPane::CurveChanged);
  m_curve = curve;
  m_hot = -1;
  if (m_curve) m_curve->AddListener(this, &CGraphEditPane::CurveChanged);
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

void CGraphEditPane::CurveChanged(void* context, CAttCurve* /*curve*/) {
  auto* self = static_cast<CGraphEditPane*>(context);
  // Repaints the whole frame, since one moved point also shifts the lines to its neighbours.
  self->InvalRect(CLRegion::Create(self->Frame()), CLRegion::Create(self->Frame()));
}

// The frame's right and bottom edges are exclusive, hence the - 1, and y runs upwards. In a frame
// from (10, 20) to (111, 121) the point (0.25, 0.25) lands at (35, 95) and (1, 1) at (110, 20).
CLPoint CGraphEditPane::PointToPixel(SAttPoint point) const noexcept {
  const CLRect& frame = Frame();
  const float width = static_cast<float>(frame.right - frame.left - 1);
  const float height = static_cast<float>(frame.bottom - frame.top - 1);
  return {frame.left + RoundToPixel(width * point.x), frame.bottom - 1 - RoundToPixel(height * point.y)};
}

// Not clamped: a pixel outside the frame gives a coordinate below 0 or above 1. The size tests
// keep a one-pixel pane from dividing by zero.
SAttPoint CGraphEditPane::PixelToPoint(CLPoint pixel) const noexcept {
  const CLRect& frame = Frame();
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  SAttPoint point;
  if (width >= 2) point.x = static_cast<float>(pixel.x - frame.left) / static_cast<float>(width - 1);
  if (height >= 2) point.y = static_cast<float>(frame.bottom - 1 - pixel.y) / static_cast<float>(height - 1);
  return point;
}

// Tests a square, not a circle, and the lowest index wins where points overlap.
int32_t CGraphEditPane::PointAt(CLPoint pixel) const noexcept {
  if (!m_curve) return -1;
  const uint32_t count = m_curve->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const CLPoint at = PointToPixel(m_curve->GetPoint(i));
    if (std::abs(pixel.x - at.x) <= kHitRadius && std::abs(pixel.y - at.y) <= kHitRadius) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void CGraphEditPane::SetHot(int32_t hot) {
  // Mouse moves call this constantly; an unchanged index must not cost a repaint.
  if (hot == m_hot) return;
  m_hot = hot;
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

// Deleting clears the hot index, because the indices after the removed point shift down. When the
// curve refuses a new point it answers kNoIndex, which becomes -1. A Shift-click away from the
// points changes nothing in the curve.
void CGraphEditPane::MouseDown(CLPoint pixel, uint32_t modifiers) {
  if (!m_curve) return;
  const bool shift = (modifiers & kModifierShift) != 0;
  const int32_t hit = PointAt(pixel);
  if (hit >= 0 && shift) {
    m_curve->DeletePoint(static_cast<uint32_t>(hit));
    SetHot(-1);
  } else if (hit >= 0) {
    SetHot(hit);
  } else if (!shift) {
    const uint32_t added = m_curve->AddPoint(PixelToPoint(pixel));
    SetHot(added == CAttCurve::kNoIndex ? -1 : static_cast<int32_t>(added));
  } else {
    SetHot(-1);
  }
}

void CGraphEditPane::MouseDrag(CLPoint pixel) {
  if (!m_curve) return;
  // With no point picked this adds one, and the drag goes on with it.
  const uint32_t index = m_hot < 0 ? CAttCurve::kNoIndex : static_cast<uint32_t>(m_hot);
  // The curve answers with the point's index after the move, and that index has to replace m_hot,
  // as swallowed neighbours can change it.
  const uint32_t moved = m_curve->MovePoint(index, PixelToPoint(pixel));
  SetHot(moved == CAttCurve::kNoIndex ? -1 : static_cast<int32_t>(moved));
}

void CGraphEditPane::MouseUp() { SetHot(-1); }

// Also sets the highlight, with or without Shift; the result concerns only the cursor.
bool CGraphEditPane::MouseHover(CLPoint pixel, uint32_t modifiers) {
  if (!m_curve) return false;
  const int32_t hit = PointAt(pixel);
  SetHot(hit);
  return hit >= 0 && (modifiers & kModifierShift) != 0;
}

void CGraphEditPane::MouseLeave() { SetHot(-1); }

CLPoint CGraphEditPane::MousePixel() {
  const LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return {};
  return GlobalToLocal({mouse->Location().x, mouse->Location().y});
}

LMessage CGraphEditPane::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    if (in.Is(LMouse_Click)) {
      if (!m_curve) return LMessage::Empty();
      MouseDown(MousePixel(), mouse->Flags());
      // Asks the parent for the capture. Without it the moves that follow would not count as a
      // drag.
      return LMessage(LPane_ReqCapture, this, Parent());
    }
    if (in.Is(LMouse_Move)) {
      if (m_curve && mouse->Capture() == this) MouseDrag(MousePixel());
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Release)) {
      MouseUp();
      return LMessage::Empty();
    }
    // Skipped during a drag, where hovering over another point would replace the picked one.
    if (in.Is(LMouse_Cursor) && m_curve && mouse->Capture() != this) {
      if (MouseHover(MousePixel(), mouse->Flags()) && DeleteCursor()->IsValid()) {
        DeleteCursor()->Set();
        return LMessage::Empty();
      }
      return LPane::Handle(in);
    }
    if (in.Is(LMouse_Leave)) {
      MouseLeave();
      return LPane::Handle(in);
    }
  }
  return LPane::Handle(in);
}

void CGraphEditPane::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  const LHandle<LColor> grid = LColor::FromGrey(kGridGrey);
  context.FillRect({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
                   LColor::FromGrey(kPaperGrey).Get(), 0);
  // The frame, one pixel wide, inside the pane's rectangle.
  context.FillRect({frame.left, frame.top, frame.right, frame.top + 1}, grid.Get(), 0);
  context.FillRect({frame.left, frame.bottom - 1, frame.right, frame.bottom}, grid.Get(), 0);
  context.FillRect({frame.left, frame.top, frame.left + 1, frame.bottom}, grid.Get(), 0);
  context.FillRect({frame.right - 1, frame.top, frame.right, frame.bottom}, grid.Get(), 0);
  for (int32_t quarter = 1; quarter <= 3; ++quarter) {
    const float at = static_cast<float>(quarter) / 4.0f;
    // Goes through PointToPixel, so the grid lines round exactly as the curve's points do.
    const CLPoint mark = PointToPixel({at, at});
    context.FillRect({frame.left + 1, mark.y, frame.right - 1, mark.y + 1}, grid.Get(), 0);
    context.FillRect({mark.x, frame.top + 1, mark.x + 1, frame.bottom - 1}, grid.Get(), 0);
  }
  if (!m_curve) return;
  // Marks of points on the edge reach up to 3 pixels past the frame and are cut off here.
  LClipScope clip(context, CLRegion::Create(frame));
  const LHandle<LColor> black = LColor::FromRGB({0, 0, 0});
  const LHandle<LColor> hot = LColor::FromRGB(kHotColor);
  const uint32_t count = m_curve->GetCount();
  CLPoint previous;
  for (uint32_t i = 0; i < count; ++i) {
    const CLPoint at = PointToPixel(m_curve->GetPoint(i));
    // The red square is 7 pixels wide, the same area PointAt accepts with a radius of 3. It is
    // painted first so that the 3-pixel black mark stays visible on it.
    if (static_cast<int32_t>(i) == m_hot) context.FillRect({at.x - 3, at.y - 3, at.x + 4, at.y + 4}, hot.Get(), 0);
    context.FillRect({at.x - 1, at.y - 1, at.x + 2, at.y + 2}, black.Get(), 0);
    if (i > 0) context.StrokeLine(previous, at, 1, black.Get(), 0);
    previous = at;
  }
}
