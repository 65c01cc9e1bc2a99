/*
 * Turns mouse positions into a point held as two fractions of the pane's frame, and draws a marker
 * there. Handle converts mouse messages to local coordinates and passes them to Follow, which
 * stores the point and tells the parent if it moved. SetPoint shares Store but sends nothing.
 */
#include "equipment/motion/pad_pane.h"

#include <algorithm>
#include <cmath>

#include "foundation/graphics/color_cache.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/fill_rect.h"
#include "ui/draw/painters.h"

namespace {

// The fraction of `extent` that `offset` makes, clamped to 0..1.
float Fraction(int64_t offset, int64_t extent) {
  // Avoids dividing by zero on a collapsed pane. With an extent of 200, offset 50 gives 0.25, -10
  // gives 0 and 300 gives 1.
  if (extent < 1) return 0.0f;
  return std::clamp(static_cast<float>(static_cast<double>(offset) / static_cast<double>(extent)), 0.0f, 1.0f);
}

}  // namespace

CPadPane::CPadPane(LHandler* owner, LPane* parent) : LPane(owner, parent) { SetOpaque(true); }

void CPadPane::SetPoint(float x, float y) { Store(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)); }

void CPadPane::Follow(CLPoint where) {
  const CLRect frame = Frame();
  const float x = Fraction(int64_t{where.x} - frame.left, frame.Width());
  const float y = Fraction(int64_t{where.y} - frame.top, frame.Height());
  // Sent after the store, so a receiver reading X and Y gets the new point.
  if (Store(x, y)) LMessage(CPadPane_Change, this, Parent()).Send();
}

bool CPadPane::Store(float x, float y) {
  if (x == m_x && y == m_y) return false;
  // The old marker's rectangle must be taken before the members change; the union then repaints
  // both the place left and the place reached.
  CLRegion area = CLRegion::Create(MarkerRect());
  m_x = x;
  m_y = y;
  area.Union(MarkerRect());
  InvalRect(area, area);
  return true;
}

CLRect CPadPane::MarkerRect() const {
  const CLRect frame = Frame();
  const auto cx = static_cast<int32_t>(frame.left + std::lround(static_cast<double>(m_x) * frame.Width()));
  const auto cy = static_cast<int32_t>(frame.top + std::lround(static_cast<double>(m_y) * frame.Height()));
  constexpr int32_t kHalf = kMarkerSize / 2;
  // Right and bottom are exclusive: a centre at 100 spans 97 to 104, seven pixels.
  return {cx - kHalf, cy - kHalf, cx + kHalf + 1, cy + kHalf + 1};
}

LMessage CPadPane::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    const LMousePoint where = mouse->Location();
    const CLPoint local = GlobalToLocal({where.x, where.y});
    if (in.Is(LMouse_Click)) {
      // Toggled before the first Follow, so a parent told of the change already sees the new
      // tracking state.
      m_tracking = !m_tracking;
      Follow(local);
      RequestCapture();
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Move)) {
      m_tracking = false;
      Follow(local);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Cursor)) {
      // Plain cursor movement is consumed either way but moves the point only while tracking is
      // on.
      if (m_tracking) Follow(local);
      return LMessage::Empty();
    }
  }
  return LPane::Handle(in);
}

void CPadPane::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  LFillRect(frame, LColorSpec::FromRGB(0x20, 0x20, 0x24)).Draw(context);
  const LHandle<LColor> cross = LColor::FromGrey(2);
  const auto mid_x = static_cast<int32_t>(frame.left + frame.Width() / 2);
  const auto mid_y = static_cast<int32_t>(frame.top + frame.Height() / 2);
  LLine({mid_x, frame.top}, {mid_x, frame.bottom - 1}, cross).Draw(context);
  LLine({frame.left, mid_y}, {frame.right - 1, mid_y}, cross).Draw(context);
  // Drawn last so that the marker covers the cross.
  LFillRect(MarkerRect(), LColorSpec::FromRGB(0xff, 0xd0, 0x40)).Draw(context);
}
