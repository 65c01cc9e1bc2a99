#include "ui/dividers/pane_divider.h"

#include <algorithm>

#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/res_cursor.h"

namespace {

// The rounded quotient the distribution uses; 0 for a divisor <= 0.
int64_t Share(int64_t amount, int64_t divisor) noexcept {
  if (divisor <= 0) return 0;
  return (divisor / 2 + amount) / divisor;
}

}  // namespace

void SetDividerCursor(int32_t orientation) {
  static const LResCursor left_right("resizeLeftRightCursor");
  static const LResCursor up_down("resizeUpDownCursor");
  SetCursorObject(orientation == CPaneDivider::kStacked ? &up_down : &left_right);
}

CPaneDivider::CPaneDivider(LPane* parent) : LFrame(parent, parent) {}

std::vector<LPane*> CPaneDivider::ShownPanes() const {
  std::vector<LPane*> panes;
  for (LPane& child : Children().Items<LPane>()) {
    if (child.IsVisible()) panes.push_back(&child);
  }
  return panes;
}

int32_t CPaneDivider::Start(const LPane& pane) const noexcept {
  return m_orientation == kStacked ? pane.Frame().top : pane.Frame().left;
}

int32_t CPaneDivider::End(const LPane& pane) const noexcept {
  return m_orientation == kStacked ? pane.Frame().bottom : pane.Frame().right;
}

int32_t CPaneDivider::Length() const noexcept {
  const CLRect area = LocalArea();
  return m_orientation == kStacked ? area.bottom : area.right;
}

int32_t CPaneDivider::Preferred(LPane& pane) const {
  return std::max(m_orientation == kStacked ? pane.PrefHeight(0) : pane.PrefWidth(0), 0);
}

void CPaneDivider::Place(LPane& pane, int32_t start, int32_t size) {
  const CLRect area = LocalArea();
  const int32_t end = Saturate32(int64_t{start} + std::max(size, 0));
  pane.SetFrame(m_orientation == kStacked ? CLRect{0, start, area.right, end} : CLRect{start, 0, end, area.bottom});
}

int32_t CPaneDivider::GetSplitPos(int32_t n) const {
  const std::vector<LPane*> panes = ShownPanes();
  if (n < 0 || static_cast<size_t>(n) + 1 >= panes.size()) return -1;
  return Start(*panes[static_cast<size_t>(n) + 1]) - kBand;
}

void CPaneDivider::RelayoutRange(int32_t change, int32_t first, int32_t last) {
  const std::vector<LPane*> panes = ShownPanes();
  if (first < 0 || last < first || static_cast<size_t>(last) >= panes.size()) return;
  struct Sizes {
    int64_t now;
    int64_t preferred;
  };
  std::vector<Sizes> sizes;
  int64_t deficit = 0, slack = 0, preferred_sum = 0, larger_sum = 0;
  for (int32_t index = first; index <= last; ++index) {
    LPane& pane = *panes[static_cast<size_t>(index)];
    const Sizes size{int64_t{End(pane)} - Start(pane), Preferred(pane)};
    sizes.push_back(size);
    deficit += std::max<int64_t>(size.preferred - size.now, 0);
    slack += std::max<int64_t>(size.now - size.preferred, 0);
    preferred_sum += size.preferred;
    larger_sum += std::max(size.now, size.preferred);
  }
  // What must come off the panes measured from max(now, preferred), and what
  // is left to hand out once every deficit is restored.
  int64_t need = std::max<int64_t>(deficit - change, 0);
  int64_t extra = std::max<int64_t>(change - deficit, 0);
  int64_t slack_left = slack, preferred_left = preferred_sum, larger_left = larger_sum;
  const bool beyond_slack = need > slack;
  int64_t beyond = need - slack;  // what the preferred sizes give up
  int64_t x = first == 0 ? 0 : int64_t{Start(*panes[static_cast<size_t>(first)])} - change;
  for (size_t index = 0; index < sizes.size(); ++index) {
    const auto [now, pref] = sizes[index];
    const int64_t larger = std::max(now, pref);
    const bool last_pane = index + 1 == sizes.size();
    int64_t size = 0;
    if (beyond_slack) {
      // All surplus goes; what is still missing comes off the preferred
      // sizes in proportion to them (past the last pane with a preferred
      // size, off what is left in order).
      int64_t share = preferred_left > 0 ? Share(pref * beyond, preferred_left) : beyond;
      share = std::min(share, pref);
      beyond -= share;
      preferred_left -= pref;
      size = pref - share;
    } else if (now < pref && need >= 1) {
      size = pref;
    } else if (now < pref) {
      const int64_t share = last_pane ? extra : Share(pref * extra, larger_left);
      extra -= share;
      size = pref + share;
    } else if (need >= 1) {
      const int64_t share = Share((now - pref) * need, slack_left);
      need -= share;
      slack_left -= now - pref;
      size = now - share;
    } else {
      const int64_t share = last_pane ? extra : Share(now * extra, larger_left);
      extra -= share;
      size = now + share;
    }
    if (!beyond_slack) larger_left -= larger;
    Place(*panes[static_cast<size_t>(first) + index], Saturate32(x), Saturate32(size));
    x += size + kBand;
  }
}

void CPaneDivider::RelayoutAll() {
  const size_t count = ShownPanes().size();
  if (count > 0) RelayoutRange(0, 0, static_cast<int32_t>(count) - 1);
}

void CPaneDivider::InitialLayout() {
  const std::vector<LPane*> panes = ShownPanes();
  if (panes.empty()) return;
  int64_t available = std::max<int64_t>(int64_t{Length()} - int64_t{kBand} * (static_cast<int64_t>(panes.size()) - 1), 0);
  int64_t preferred_left = 0;
  std::vector<int64_t> preferred;
  for (LPane* pane : panes) {
    preferred.push_back(Preferred(*pane));
    preferred_left += preferred.back();
  }
  int64_t x = 0;
  for (size_t index = 0; index < panes.size(); ++index) {
    // Without preferred sizes the room is shared evenly.
    const int64_t size = preferred_left > 0 ? preferred[index] * available / preferred_left
                                            : available / static_cast<int64_t>(panes.size() - index);
    available -= size;
    preferred_left -= preferred[index];
    Place(*panes[index], Saturate32(x), Saturate32(size));
    x += size + kBand;
  }
}

void CPaneDivider::ShowPane(int32_t n, bool show) {
  if (n < 0) return;
  auto* pane = static_cast<LPane*>(Children().At(static_cast<uint32_t>(n)));
  if (!pane || pane->IsVisible() == show) return;
  InvalBands();
  pane->ChangeState(show ? LPaneState::kShow : LPaneState::kHide);
  InitialLayout();
  m_needs_layout = true;
  InvalBands();
}

void CPaneDivider::SetLimits(int32_t n) {
  const std::vector<LPane*> panes = ShownPanes();
  m_drag_index = n;
  int64_t before = 0, after = 0;
  for (size_t index = 0; index < panes.size(); ++index) {
    (static_cast<int64_t>(index) <= n ? before : after) += Preferred(*panes[index]);
  }
  m_drag_pos = End(*panes[static_cast<size_t>(n)]);
  m_drag_min = Saturate32(before + int64_t{kBand} * n);
  m_drag_max = Saturate32(int64_t{Length()} - int64_t{kBand} * (static_cast<int64_t>(panes.size()) - n - 1) - after);
}

void CPaneDivider::BeginDrag(int32_t n) {
  SetLimits(n);
  InvalBand(m_drag_pos);
}

void CPaneDivider::SetSplitPos(int32_t n, int32_t position) {
  if (GetSplitPos(n) < 0) return;
  const int32_t saved = m_drag_pos;
  SetLimits(n);
  m_drag_pos = std::max(std::min(position, m_drag_max), m_drag_min);
  ApplyDrag(true);
  m_drag_pos = saved;
}

void CPaneDivider::ApplyDrag(bool adjust_both) {
  const std::vector<LPane*> panes = ShownPanes();
  const int32_t current = GetSplitPos(m_drag_index);
  if (current < 0) return;
  const int32_t delta = m_drag_pos - current;
  InvalBands();
  if (delta == 0) return;
  LPane& before = *panes[static_cast<size_t>(m_drag_index)];
  LPane& after = *panes[static_cast<size_t>(m_drag_index) + 1];
  const int32_t last = static_cast<int32_t>(panes.size()) - 1;
  if (delta < 0) {
    Place(after, Start(after) + delta, End(after) - Start(after) - delta);
    if (adjust_both) Place(before, Start(before), End(before) - Start(before) + delta);
    RelayoutRange(adjust_both ? 0 : delta, 0, m_drag_index);
  } else {
    Place(before, Start(before), End(before) - Start(before) + delta);
    if (adjust_both) Place(after, Start(after) + delta, End(after) - Start(after) - delta);
    RelayoutRange(adjust_both ? 0 : -delta, m_drag_index + 1, last);
  }
  InvalBands();
}

int32_t CPaneDivider::BandAt(CLPoint local) const {
  const CLRect area = LocalArea();
  if (!area.Contains(local)) return -1;
  const int32_t along = m_orientation == kStacked ? local.y : local.x;
  const std::vector<LPane*> panes = ShownPanes();
  for (size_t index = 1; index < panes.size(); ++index) {
    const int32_t start = Start(*panes[index]);
    if (along >= start - kBand && along < start) return static_cast<int32_t>(index) - 1;
  }
  return -1;
}

CLRect CPaneDivider::BandRect(int32_t position) const noexcept {
  const CLRect area = LocalArea();
  const int32_t end = Saturate32(int64_t{position} + kBand);
  return m_orientation == kStacked ? CLRect{0, position, area.right, end} : CLRect{position, 0, end, area.bottom};
}

void CPaneDivider::InvalBand(int32_t position) {
  if (position < 0) return;
  const CLRegion band = CLRegion::Create(BandRect(position));
  InvalRect(band, band);
}

void CPaneDivider::InvalBands() {
  const std::vector<LPane*> panes = ShownPanes();
  CLRegion bands;
  for (size_t index = 1; index < panes.size(); ++index) bands.Union(CLRegion::Create(BandRect(Start(*panes[index]) - kBand)));
  if (m_drag_pos >= 0) bands.Union(CLRegion::Create(BandRect(m_drag_pos)));
  if (!bands.IsNull()) InvalRect(bands, bands);
}

int32_t CPaneDivider::MouseAlongAxis() const {
  const LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return 0;
  return m_orientation == kStacked ? mouse->Location().y : mouse->Location().x;
}

LMessage CPaneDivider::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    const LMousePoint where = mouse->Location();
    const CLPoint local = GlobalToLocal({where.x, where.y});
    if (in.Is(LMouse_Cursor)) {
      if (mouse->Capture() == this || BandAt(local) >= 0) {
        SetDividerCursor(m_orientation);
        return LMessage::Empty();
      }
    } else if (in.Is(LMouse_Click)) {
      const int32_t band = BandAt(local);
      if (band >= 0) {
        m_click_along = MouseAlongAxis();
        BeginDrag(band);
        RequestCapture();
        return LMessage::Empty();
      }
    } else if (in.Is(LMouse_Move) && m_drag_pos >= 0) {
      const int64_t candidate = int64_t{GetSplitPos(m_drag_index)} + MouseAlongAxis() - m_click_along;
      const int32_t position = Saturate32(std::max<int64_t>(std::min<int64_t>(candidate, m_drag_max), m_drag_min));
      if (position != m_drag_pos) {
        InvalBand(m_drag_pos);
        m_drag_pos = position;
        InvalBand(m_drag_pos);
      }
      return LMessage::Empty();
    } else if (in.Is(LMouse_Release) && m_drag_pos >= 0) {
      ApplyDrag(false);
      InvalBand(m_drag_pos);
      m_drag_pos = -1;
      return LMessage(CPaneDivider_Change, this, Parent());
    }
  }
  auto* child = in.Origin() != this ? dynamic_cast<LPane*>(in.Origin()) : nullptr;
  if (child && child->ParentPane() == this && (in.Is(LPane_Constructing) || in.Is(LPane_Destructing))) {
    m_needs_layout = true;
  }
  if (child && in.Is(LPane_Pref)) {
    Defer();
    return LMessage::Empty();
  }
  if (in.Origin() == this && in.Is(LPane_Deferred)) {
    const CLRect area = LocalArea();
    if (area.right >= PrefWidth(0) && area.bottom >= PrefHeight(0)) RelayoutAll();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

void CPaneDivider::FrameChanged(const CLRect& old_frame) {
  const CLRect& frame = Frame();
  if (m_needs_layout) {
    InitialLayout();
    m_needs_layout = false;
  } else if (frame != old_frame) {
    const int64_t change = m_orientation == kStacked ? frame.Height() - old_frame.Height() : frame.Width() - old_frame.Width();
    // Also with no change along the axis: the panes span the new extent.
    const size_t count = ShownPanes().size();
    if (count > 0) RelayoutRange(Saturate32(change), 0, static_cast<int32_t>(count) - 1);
  }
  InvalBands();
  LFrame::FrameChanged(old_frame);
}

int32_t CPaneDivider::PrefWidth(int32_t hint) {
  if (hint < 0) return LPane::PrefWidth(hint);
  const std::vector<LPane*> panes = ShownPanes();
  int64_t result = 0;
  for (LPane* pane : panes) {
    const int32_t width = pane->PrefWidth(0);
    result = m_orientation == kStacked ? std::max<int64_t>(result, width) : result + width;
  }
  if (m_orientation != kStacked && panes.size() > 1) result += int64_t{kBand} * (static_cast<int64_t>(panes.size()) - 1);
  return Saturate32(result);
}

int32_t CPaneDivider::PrefHeight(int32_t hint) {
  if (hint < 0) return LPane::PrefHeight(hint);
  const std::vector<LPane*> panes = ShownPanes();
  int64_t result = 0;
  for (LPane* pane : panes) {
    const int32_t height = pane->PrefHeight(0);
    result = m_orientation == kStacked ? result + height : std::max<int64_t>(result, height);
  }
  if (m_orientation == kStacked && panes.size() > 1) result += int64_t{kBand} * (static_cast<int64_t>(panes.size()) - 1);
  return Saturate32(result);
}

LPane* CPaneDivider::HitTest(CLPoint point) {
  LPane* const hit = LFrame::HitTest(point);
  if (hit != this) return hit;
  return BandAt({point.x - Frame().left, point.y - Frame().top}) >= 0 ? this : nullptr;
}

void CPaneDivider::Draw(LDrawContext& context) {
  LFrame::Draw(context);
  const CLRect& frame = Frame();
  LClipScope clip(context, CLRegion::Create(frame));
  LOriginScope origin(context, frame.left, frame.top);
  const CLRegion area = context.ApplyOffset();
  const std::vector<LPane*> panes = ShownPanes();
  for (size_t index = 1; index < panes.size(); ++index) {
    const CLRect band = BandRect(Start(*panes[index]) - kBand);
    if (!area.IntersectsRect(band)) continue;
    const int32_t last_x = band.right - 1, last_y = band.bottom - 1;
    context.FillRect({band.left, band.top, band.right, band.top + 1}, LColor::FromGrey(4).Get(), 0);
    context.FillRect({band.left, band.top, band.left + 1, band.bottom}, LColor::FromGrey(4).Get(), 0);
    context.FillRect({band.left, last_y, band.right, band.bottom}, LColor::FromGrey(2).Get(), 0);
    context.FillRect({last_x, band.top, band.right, band.bottom}, LColor::FromGrey(2).Get(), 0);
    CLRect inside = band;
    inside.Inset(1, 1);
    if (!inside.IsEmpty()) context.FillRect(inside, LColor::FromGrey(3).Get(), 0);
  }
  if (m_drag_pos >= 0) context.FillRect(BandRect(m_drag_pos), LColor::FromGrey(1).Get(), 0);
}
