/*
 * Draws the cables between two jack rows and lets the mouse add, move or pull out one. InputJack
 * and OutputJack turn channels into pixels, and Column turns pixels back into columns, using the
 * scroll positions, pitch and row offsets set from outside. A mouse point becomes a hit, and the
 * hit becomes the hover state, which decides the highlight shape and the tip. A click fixes one
 * end and captures the mouse, moves carry the loose end, and the release stores a result and tells
 * the parent. The view does not change the set's pairs itself.
 */
#include "sequencing/patchbay_views/patch_cable_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/graphics/color_cache.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/input/cursor.h"
#include "sequencing/patchbay/patch_set.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/fill_rect.h"
#include "ui/draw/painters.h"
#include "ui/draw/path.h"

namespace {

constexpr uint32_t kCableDifferenceMode = 1;  // LDrawContext's draw mode for difference blending
constexpr int32_t kCableLineWidth = 2;
constexpr int32_t kCableEdgeShift = 2;  // the light edge lies this far left of the cable

bool IsCableChannelIndex(int32_t index) noexcept { return index >= 0 && index < CPlomPatchCblVw::kChannels; }

// The number of columns a cable crosses: 3 to 10 gives 7, a straight cable 0. AddCable sorts by
// it.
int32_t CableSpan(const CPlomPatchCblVw::SCable& cable) noexcept { return std::abs(cable.output - cable.input); }

const LHandle<LColor>& CableStraightEdge() {
  static const LHandle<LColor> color = LColor::FromRGB(LRGB{255, 255, 255});
  return color;
}
const LHandle<LColor>& CableStraightLine() {
  static const LHandle<LColor> color = LColor::FromRGB(LRGB{102, 102, 102});
  return color;
}
const LHandle<LColor>& CablePatchedEdge() {
  static const LHandle<LColor> color = LColor::FromRGB(LRGB{255, 192, 192});
  return color;
}
const LHandle<LColor>& CablePatchedLine() {
  static const LHandle<LColor> color = LColor::FromRGB(LRGB{192, 64, 64});
  return color;
}

CLRect CableAround(CLPoint a, CLPoint b, int32_t grow) {
  // The 1 is added because right and bottom lie just outside the rectangle, and the negative inset
  // then widens it. Points (10, 0) and (4, 40) with grow 3 give left 1, top -3, right 14, bottom
  // 44.
  CLRect rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  rect.Inset(-grow, -grow);
  return rect;
}

CLRect CableJackCircle(CLPoint centre) {
  constexpr int32_t r = CPlomPatchCblVw::kJackRadius;
  // The box is 2r + 1 wide and high, so the jack's centre pixel lies exactly in the middle.
  return {centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1};
}

// The band around the segment from `top` to `bottom`: a hexagon with its
// corners beside both ends and just beyond them.
void AddCableBand(const LHandle<LPath>& path, CLPoint top, CLPoint bottom) {
  constexpr int32_t h = CPlomPatchCblVw::kBandHalf;
  // A dragged end can be above the fixed one. Without the swap the two tips would point inward and
  // the outline would fold over itself.
  if (top.y > bottom.y) std::swap(top, bottom);
  LPath::MoveTo(path, {top.x - h, top.y});
  LPath::LineTo(path, {top.x, top.y - h});
  LPath::LineTo(path, {top.x + h, top.y});
  LPath::LineTo(path, {bottom.x + h, bottom.y});
  LPath::LineTo(path, {bottom.x, bottom.y + h});
  LPath::LineTo(path, {bottom.x - h, bottom.y});
  LPath::Close(path);
}

}  // namespace

CPatchTipPane::CPatchTipPane(LHandler* owner, LPane* parent) : LTextPane(owner, parent) {
  SetAlignment(platform::TextAlign::kCenter);
  ChangeState(LPaneState::kHide);
}

void CPatchTipPane::Show(std::string_view text, CLPoint point, const CLRect& bounds) {
  SetText(text);
  const int32_t width = PrefWidth(kHintNaturalWidth) + 2;
  const int32_t height = PrefHeight(kHintOneLine) + 2;
  // The tip opens away from the nearer edge. With bounds 0 to 400 and x at 300, 600 exceeds 400,
  // so the tip lies left of the point. Doubling in 64 bits avoids both overflow and the rounding
  // of a halved middle.
  const bool right_half = 2 * int64_t{point.x} > int64_t{bounds.left} + bounds.right;
  const bool lower_half = 2 * int64_t{point.y} > int64_t{bounds.top} + bounds.bottom;
  const int32_t left = right_half ? point.x - width - kGap : point.x + kGap;
  const int32_t top = lower_half ? point.y - height - kGap : point.y + kGap;
  SetFrame({left, top, left + width, top + height});
  ChangeState(LPaneState::kShow);
}

void CPatchTipPane::Hide() { ChangeState(LPaneState::kHide); }

void CPatchTipPane::Draw(LDrawContext& context) {
  // Ground and border come first, because the text is drawn over them.
  LFillRect(Frame(), LColorSpec::FromRGB(255, 255, 225)).Draw(context);
  LRectFrame(Frame(), LColor::FromGrey(2)).Draw(context);
  LTextPane::Draw(context);
}

CPlomPatchCblVw::CPlomPatchCblVw(LHandler* owner, LPane* parent, CPatchSet& set)
    : LPane(owner, parent), m_set(set), m_tip(this, parent) {}

CPlomPatchCblVw::~CPlomPatchCblVw() = default;

CLPoint CPlomPatchCblVw::InputJack(int32_t index) const noexcept {
  const CLRect frame = Frame();
  // The middle of the channel's column. With pitch 20 and first channel 4, channel 6 lies at left
  // + 40 + 10. Channels scrolled out of sight give points outside the frame, which is how a cable
  // can run off the edge.
  return {frame.left + (index - m_first_in) * m_pitch + m_pitch / 2, frame.top + m_in_row};
}

CLPoint CPlomPatchCblVw::OutputJack(int32_t index) const noexcept {
  const CLRect frame = Frame();
  // The output row is measured from the frame's bottom, the input row from its top, so both keep
  // their distance from their edge when the height changes.
  return {frame.left + (index - m_first_out) * m_pitch + m_pitch / 2, frame.bottom + m_out_row};
}

// Relies on the pitch being at least 1, which SetPitch ensures.
int32_t CPlomPatchCblVw::Column(int32_t x) const noexcept { return (x - Frame().left) / m_pitch; }

void CPlomPatchCblVw::AddCable(int32_t input, int32_t output) {
  // Channels outside 0 to 511 and duplicates are dropped. MouseRelease depends on this when it
  // passes -1 for an end that does not exist.
  if (!IsCableChannelIndex(input) || !IsCableChannelIndex(output) || HasCable(input, output)) return;
  const SCable cable{static_cast<int16_t>(input), static_cast<int16_t>(output)};
  // Keeps the cables in order of rising span, a new one ahead of those of equal span. Draw follows
  // this order, so long cables lie over short ones, and the hit test picks the last match, which
  // is the one drawn on top.
  const auto at = std::find_if(m_cables.begin(), m_cables.end(),
                               [&](const SCable& each) { return CableSpan(each) >= CableSpan(cable); });
  m_cables.insert(at, cable);
  InvalidateCable(cable);
}

void CPlomPatchCblVw::RemoveCable(int32_t input, int32_t output) {
  const auto at = std::find(m_cables.begin(), m_cables.end(),
                            SCable{static_cast<int16_t>(input), static_cast<int16_t>(output)});
  if (at == m_cables.end()) return;
  // Copied before the erase, which would leave the iterator invalid while the area is still to be
  // redrawn.
  const SCable cable = *at;
  m_cables.erase(at);
  InvalidateCable(cable);
}

void CPlomPatchCblVw::ClearCables() {
  m_cables.clear();
  InvalidateAll();
}

bool CPlomPatchCblVw::HasCable(int32_t input, int32_t output) const {
  return std::find(m_cables.begin(), m_cables.end(),
                   SCable{static_cast<int16_t>(input), static_cast<int16_t>(output)}) != m_cables.end();
}

void CPlomPatchCblVw::SetFirstInput(int32_t index) {
  if (index == m_first_in) return;
  m_first_in = index;
  InvalidateAll();
}

void CPlomPatchCblVw::SetFirstOutput(int32_t index) {
  if (index == m_first_out) return;
  m_first_out = index;
  InvalidateAll();
}

void CPlomPatchCblVw::SetPitch(int32_t pitch) {
  // Anything below 2 becomes 1, so zero and negative widths cannot reach the division in Column.
  const int32_t kept = pitch < 2 ? 1 : pitch;
  if (kept == m_pitch) return;
  m_pitch = kept;
  InvalidateAll();
}

void CPlomPatchCblVw::SetRows(int32_t in_row_y, int32_t out_row_y) {
  if (in_row_y == m_in_row && out_row_y == m_out_row) return;
  m_in_row = in_row_y;
  m_out_row = out_row_y;
  InvalidateAll();
}

void CPlomPatchCblVw::InvalidateCable(const SCable& cable) {
  // The line, its light edge left of it, and its width.
  CLRect rect = CableAround(InputJack(cable.input), OutputJack(cable.output), kCableLineWidth + 1);
  rect.left -= kCableEdgeShift;
  const CLRegion area = CLRegion::Create(rect);
  InvalRect(area, area);
}

void CPlomPatchCblVw::InvalidateAll() {
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

CPlomPatchCblVw::SHit CPlomPatchCblVw::HitJackOrCable(CLPoint point) const {
  const CLRect frame = Frame();
  const int32_t col = Column(point.x);
  // The horizontal distance from the middle of the column under the point; only the jacks of that
  // column are tested.
  const int64_t x_off = int64_t{point.x} - (frame.left + int64_t{col} * m_pitch + m_pitch / 2);
  const auto distance = [&](int64_t row_y) {
    const int64_t dy = point.y - row_y;
    // The root is cut to whole pixels: offsets 3 and 4 give 5, and a distance of 5.9 also counts
    // as 5.
    return static_cast<int64_t>(std::sqrt(static_cast<double>(x_off * x_off + dy * dy)));
  };
  const int64_t in_y = int64_t{frame.top} + m_in_row;
  const int64_t out_y = int64_t{frame.bottom} + m_out_row;
  const int32_t input = m_first_in + col;
  // Jacks are tested before cables, and inputs before outputs, so a jack wins over the cable that
  // ends in it.
  if (distance(in_y) <= kInputJackReach && IsCableChannelIndex(input)) return {kInputJack, input, -1};
  const int32_t output = m_first_out + col;
  if (distance(out_y) <= kOutputJackReach && IsCableChannelIndex(output)) return {kOutputJack, -1, output};
  SHit hit;
  if (point.y > in_y && point.y < out_y) {
    for (const SCable& cable : m_cables) {
      const int32_t a = cable.input - m_first_in;
      const int32_t b = cable.output - m_first_out;
      // A cable from column 2 to column 5 cannot be hit in column 6. This skips the root for most
      // misses.
      if (col < std::min(a, b) || col > std::max(a, b)) continue;
      const CLPoint from = InputJack(cable.input);
      const CLPoint to = OutputJack(cable.output);
      const auto dx = static_cast<double>(int64_t{to.x} - from.x);
      const auto dy = static_cast<double>(int64_t{to.y} - from.y);
      const auto length = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
      // Protects the division below when both jacks fall on the same point.
      if (length <= 0) continue;
      // The cross product divided by the length is the point's distance from the line. For a cable
      // from (0, 0) to (30, 40) and the point (18, 16), it is |480 - 720| / 50, or 4.8.
      const double cross = std::abs(dx * static_cast<double>(int64_t{point.y} - from.y) -
                                    dy * static_cast<double>(int64_t{point.x} - from.x));
      if (cross / static_cast<double>(length) < kCableReach) {
        // No break here: a later cable replaces an earlier match. The half is measured between the
        // jack rows and decides which end a click loosens.
        hit = {2 * int64_t{point.y} < in_y + out_y ? kCableUpper : kCableLower, cable.input, cable.output};
      }
    }
  }
  return hit;
}

CLRegion CPlomPatchCblVw::HoverShapeBounds() const {
  constexpr int32_t kReach = kJackRadius + 1;
  const auto jack = [](CLPoint centre) {
    return CLRect{centre.x - kReach, centre.y - kReach, centre.x + kReach + 1, centre.y + kReach + 1};
  };
  CLRegion area;
  const auto add = [&](const CLRect& rect) { area.Union(rect); };
  switch (m_hover) {
    case kInputJack:
      add(jack(InputJack(m_hover_in)));
      break;
    case kOutputJack:
      add(jack(OutputJack(m_hover_out)));
      break;
    case kCableUpper:
    case kCableLower:
      add(CableAround(InputJack(m_hover_in), OutputJack(m_hover_out), kReach));
      break;
    case kDragInputEnd:
      add(CableAround(m_mouse, OutputJack(m_hover_out), kReach));
      // A loose end without a jack under it has index -1 and adds no circle.
      if (m_hover_in >= 0) add(jack(InputJack(m_hover_in)));
      break;
    case kDragOutputEnd:
      add(CableAround(InputJack(m_hover_in), m_mouse, kReach));
      if (m_hover_out >= 0) add(jack(OutputJack(m_hover_out)));
      break;
    default:
      break;
  }
  return area;
}

void CPlomPatchCblVw::SetHover(uint32_t state, int32_t input, int32_t output) {
  const bool changed = state != m_hover || input != m_hover_in || output != m_hover_out;
  // Must be taken while the old state is still in the fields; afterwards the area to erase could
  // not be worked out.
  const CLRegion before = HoverShapeBounds();
  const bool was_cable = m_hover == kCableUpper || m_hover == kCableLower;
  m_hover = state;
  m_hover_in = input;
  m_hover_out = output;
  if (!changed) return;
  CLRegion area = before;
  area.Union(HoverShapeBounds());
  if (!area.IsNull()) InvalRect(area, area);
  const bool is_cable = state == kCableUpper || state == kCableLower;
  // The order matters: HideTip stops the timer, so the start must follow it. Moving from the upper
  // to the lower half counts as a change too, and the tip then waits again.
  if (was_cable) HideTip();
  if (is_cable) m_tip_timer.Start(kTipDelayMs);
}

void CPlomPatchCblVw::HideTip() {
  m_tip_timer.Stop();
  if (m_tip.IsVisible()) m_tip.Hide();
}

void CPlomPatchCblVw::ShowTip() {
  if (!IsCableChannelIndex(m_hover_in) || !IsCableChannelIndex(m_hover_out)) return;
  // Channels are shown counted from 1: input 4 and output 7 read " 5 >> 8 ", and a straight cable
  // shows its number once.
  std::string text = " " + std::to_string(m_hover_in + 1);
  if (m_hover_in != m_hover_out) text += " >> " + std::to_string(m_hover_out + 1);
  text += " ";
  m_tip.Show(text, m_mouse, Frame());
}

void CPlomPatchCblVw::MouseCursor(CLPoint point) {
  platform::SetCursorShape(platform::CursorShape::kArrow);
  m_mouse = point;
  const SHit hit = HitJackOrCable(point);
  SetHover(hit.state, hit.input, hit.output);
  if (hit.state == kInputJack) {
    // The set's highlights take channel numbers counted from 1. A cable highlights its output
    // side, in the branch below.
    m_set.SetThirdHighlight(CPatchSet::kInputSide, static_cast<uint16_t>(hit.input + 1));
  } else if (hit.state != kNone) {
    m_set.SetThirdHighlight(CPatchSet::kOutputSide, static_cast<uint16_t>(hit.output + 1));
  } else {
    m_set.ClearThirdHighlight();
  }
}

void CPlomPatchCblVw::MouseClick(CLPoint point) {
  m_scroll.Stop();
  m_mouse = point;
  const SHit hit = HitJackOrCable(point);
  SetHover(hit.state, hit.input, hit.output);
  m_result = {};
  switch (hit.state) {
    case kInputJack:
      // The value names the loose end: 1 the output, 0 the input. Dragging from an input jack
      // looks for an output, so the output end is loose.
      m_drag_end = 1;
      m_orig_in = hit.input;
      m_orig_out = -1;
      m_set.SetHighlight(CPatchSet::kInputSide, static_cast<uint16_t>(hit.input + 1));
      break;
    case kOutputJack:
      m_drag_end = 0;
      m_orig_in = -1;
      m_orig_out = hit.output;
      m_set.SetHighlight(CPatchSet::kOutputSide, static_cast<uint16_t>(hit.output + 1));
      break;
    case kCableUpper:
    case kCableLower:
      // A grab in the upper half loosens the input end, the nearer one.
      m_drag_end = hit.state == kCableUpper ? 0 : 1;
      m_orig_in = hit.input;
      m_orig_out = hit.output;
      // Picked up: the cable follows the mouse until the release.
      RemoveCable(hit.input, hit.output);
      m_set.SetHighlight(CPatchSet::kOutputSide, static_cast<uint16_t>(hit.output + 1));
      break;
    default:
      // A click on nothing leaves the hover state at kNone and takes no capture, so Handle ignores
      // the moves and the release that follow.
      return;
  }
  RequestCapture();
}

void CPlomPatchCblVw::MouseMove(CLPoint point) {
  CLRect zone = Frame();
  m_scroll.Track(point, zone, kScrollZone, 0);
  const SHit hit = HitJackOrCable(point);
  // Taken before m_mouse changes, because the drag shape ends at the mouse. SetHover cannot do
  // this: by then the old point is gone, and it returns early when state and jacks are unchanged.
  const CLRegion before = HoverShapeBounds();
  m_mouse = point;
  // The shape follows the mouse even where the jack under it stays.
  if (!before.IsNull()) InvalRect(before, before);
  if (m_drag_end == 1) {
    // The first move turns the clicked hover state into a drag state; MouseRelease uses this to
    // tell a drag from a plain click.
    SetHover(kDragOutputEnd, m_orig_in, hit.state == kOutputJack ? hit.output : -1);
  } else {
    SetHover(kDragInputEnd, hit.state == kInputJack ? hit.input : -1, m_orig_out);
  }
  const CLRegion after = HoverShapeBounds();
  if (!after.IsNull()) InvalRect(after, after);
  m_set.SetHighlight(CPatchSet::kOutputSide, static_cast<uint16_t>(m_hover_out + 1));
}

void CPlomPatchCblVw::MouseRelease() {
  m_scroll.Stop();
  m_set.ClearHighlight();
  // Puts a picked-up cable back before the outcome is judged, so the view shows the old pairs
  // until its cables are changed from outside. For a drag from a jack one end is -1 and nothing is
  // added.
  AddCable(m_orig_in, m_orig_out);
  const bool dragged = m_hover == kDragInputEnd || m_hover == kDragOutputEnd;
  bool patch = false;
  m_result = {m_orig_in, m_orig_out, -1, -1};
  if (dragged && m_drag_end == 1) {
    // Moving the output end back to its old jack is no change. A new cable dropped on nothing
    // compares -1 with -1 and is no change either.
    patch = m_hover_out != m_orig_out;
    m_result.new_in = m_orig_in;
    m_result.new_out = m_hover_out;
  } else if (dragged) {
    patch = m_hover_in != m_orig_in;
    m_result.new_in = m_hover_in;
    m_result.new_out = m_orig_out;
  }
  // With cable 3 to 7 held by its input end, a drop on free input 5 gives new ends 5 and 7. A drop
  // on nothing gives -1 for both, while the old ends stay in the result.
  if (!IsCableChannelIndex(m_result.new_in) || !IsCableChannelIndex(m_result.new_out) ||
      HasCable(m_result.new_in, m_result.new_out)) {
    m_result.new_in = -1;
    m_result.new_out = -1;
  }
  // The result is complete by now, as this clears the hover indices it was read from.
  SetHover(kNone, -1, -1);
  if (patch) LMessage(CPlomPatchCblVw_Patch, this, Parent()).Send();
  m_orig_in = -1;
  m_orig_out = -1;
}

LMessage CPlomPatchCblVw::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    const LMousePoint where = mouse->Location();
    const CLPoint local = GlobalToLocal({where.x, where.y});
    const bool captured = mouse->Capture() == this;
    if (in.Is(LMouse_Cursor)) {
      // During a drag the hover state holds the loose end, so plain hovering must not overwrite
      // it.
      if (!captured) MouseCursor(local);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Leave)) {
      if (!captured) {
        SetHover(kNone, -1, -1);
        m_set.ClearThirdHighlight();
      }
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Click)) {
      MouseClick(local);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Move)) {
      if (m_hover != kNone) MouseMove(local);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Release)) {
      if (m_hover != kNone) MouseRelease();
      return LMessage::Empty();
    }
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_tip_timer) {
    ShowTip();
    return LMessage::Empty();
  }
  if (in.Is(CScrollHelper_Scroll) && in.Origin() == &m_scroll) {
    const bool left = m_scroll.Direction().x < 0;
    LEventId id = nullptr;
    // The view does not scroll itself; it asks its parent to move the list on the side of the
    // loose end. An input end dragged to the left edge sends InLeft.
    if (m_drag_end == 0) {
      id = left ? CPlomPatchCblVw_InLeft : CPlomPatchCblVw_InRight;
    } else {
      id = left ? CPlomPatchCblVw_OutLeft : CPlomPatchCblVw_OutRight;
    }
    if (m_scroll.Direction().x != 0) LMessage(id, this, Parent()).Send();
    return LMessage::Empty();
  }
  return LPane::Handle(in);
}

void CPlomPatchCblVw::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  CLRect update = context.ApplyOffset().Bounds();
  update.Intersect(frame);
  if (update.IsEmpty()) return;
  const int32_t c0 = Column(update.left);
  // The right edge is exclusive, so the last column to draw is the one holding the pixel before
  // it.
  const int32_t c1 = Column(update.right - 1);
  LClipScope clip(context, CLRegion::Create(frame));
  for (const SCable& cable : m_cables) {
    const int32_t a = cable.input - m_first_in;
    const int32_t b = cable.output - m_first_out;
    // Tests for overlap, not for visible ends: a cable from column -2 to 30 is still drawn when
    // columns 5 to 8 need an update.
    if (std::max(a, b) < c0 || std::min(a, b) > c1) continue;
    const CLPoint in_jack = InputJack(cable.input);
    const CLPoint out_jack = OutputJack(cable.output);
    const CLPoint from{in_jack.x, in_jack.y - 1};
    const CLPoint to{out_jack.x, out_jack.y - 1};
    const bool straight = cable.input == cable.output;
    // The light edge goes first, so that the darker line covers it where they overlap.
    LLine({from.x - kCableEdgeShift, from.y}, {to.x - kCableEdgeShift, to.y}, straight ? CableStraightEdge() : CablePatchedEdge(),
          kCableLineWidth)
        .Draw(context);
    LLine(from, to, straight ? CableStraightLine() : CablePatchedLine(), kCableLineWidth).Draw(context);
  }
  // Last, because the shape blends with the pixels already drawn beneath it.
  DrawHoverShape(context);
}

void CPlomPatchCblVw::DrawHoverShape(LDrawContext& context) const {
  LHandle<LPath> path;
  LPath::Create(path);
  switch (m_hover) {
    case kInputJack:
      LPath::AddEllipseInRect(path, CableJackCircle(InputJack(m_hover_in)));
      break;
    case kOutputJack:
      LPath::AddEllipseInRect(path, CableJackCircle(OutputJack(m_hover_out)));
      break;
    case kCableUpper:
    case kCableLower: {
      const CLPoint in_jack = InputJack(m_hover_in);
      const CLPoint out_jack = OutputJack(m_hover_out);
      AddCableBand(path, in_jack, out_jack);
      LPath::AddEllipseInRect(path, CableJackCircle(m_hover == kCableUpper ? in_jack : out_jack));
      break;
    }
    case kDragInputEnd:
      // The mouse stands in for the loose end, while the other end stays on its jack even if that
      // has scrolled away.
      AddCableBand(path, m_mouse, OutputJack(m_hover_out));
      if (m_hover_in >= 0) LPath::AddEllipseInRect(path, CableJackCircle(InputJack(m_hover_in)));
      break;
    case kDragOutputEnd:
      AddCableBand(path, InputJack(m_hover_in), m_mouse);
      if (m_hover_out >= 0) LPath::AddEllipseInRect(path, CableJackCircle(OutputJack(m_hover_out)));
      break;
    default:
      return;
  }
  // White in difference mode inverts what lies below: a grey of 102 becomes 153, so the shape
  // shows on light and dark alike.
  LPath::Fill(path, context, LColor::FromRGB(LRGB{255, 255, 255}).Get(), kCableDifferenceMode);
}
