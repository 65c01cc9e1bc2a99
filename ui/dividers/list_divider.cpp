#include "ui/dividers/list_divider.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/runtime/mouse_state.h"
#include "ui/dividers/pane_divider.h"
#include "ui/draw/draw_context.h"
#include "ui/lists/list_pane.h"

CListDivider::CListDivider(LPane* parent, LListPane& list)
    : LPane(parent, parent), m_list(list), m_cell_width(list.CellWidth()), m_cell_height(list.CellHeight()) {}

int32_t CListDivider::FirstVisible() const noexcept {
  return m_orientation == kRows ? m_list.FirstRow() : m_list.FirstColumn();
}

int32_t CListDivider::BoundaryAt(CLPoint point) const {
  if (!Frame().Contains(point)) return -1;
  const CLPoint gap = m_list.NearestGap(point);
  const int32_t index = m_orientation == kRows ? gap.y : gap.x;
  const int32_t count = m_orientation == kRows ? m_list.Rows() : m_list.Columns();
  if (index < 1 || index > count) return -1;
  const CLRect edge = m_list.CellRect(m_orientation == kRows ? CLPoint{0, index} : CLPoint{index, 0});
  const int64_t position = m_orientation == kRows ? edge.top : edge.left;
  if (std::llabs(int64_t{Along(point)} - position) > kCatch) return -1;
  return index - 1;
}

CLRect CListDivider::BandRect() const noexcept {
  const CLRect& frame = Frame();
  const int64_t start = int64_t{Leading()} + m_drag_pos - kCatch;
  const int32_t from = Saturate32(start), to = Saturate32(start + 2 * kCatch + 1);
  return m_orientation == kRows ? CLRect{frame.left, from, frame.right, to} : CLRect{from, frame.top, to, frame.bottom};
}

void CListDivider::InvalBand() {
  if (m_drag_pos < 0 || !ParentPane()) return;
  const CLRegion band = CLRegion::Create(BandRect());
  ParentPane()->InvalRect(band, band);
}

LMessage CListDivider::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse || in.Origin() != mouse) return LPane::Handle(in);
  const LMousePoint where = mouse->Location();
  const CLPoint point = GlobalToLocal({where.x, where.y});
  const int32_t mouse_along = m_orientation == kRows ? where.y : where.x;
  if (in.Is(LMouse_Cursor)) {
    if (mouse->Capture() == this || BoundaryAt(point) >= 0) {
      SetDividerCursor(m_orientation);
      return LMessage::Empty();
    }
  } else if (in.Is(LMouse_Click)) {
    const int32_t boundary = BoundaryAt(point);
    if (boundary >= 0) {
      m_click_along = mouse_along;
      m_cell_width = m_list.CellWidth();
      m_cell_height = m_list.CellHeight();
      m_boundary = boundary;
      const int64_t cells = int64_t{boundary} - FirstVisible() + 1;
      const int32_t preferred = m_orientation == kRows ? m_list.PrefHeight(0) : m_list.PrefWidth(0);
      m_drag_min = Saturate32(cells * preferred);
      const CLRect cell = m_list.CellRect(m_orientation == kRows ? CLPoint{0, boundary} : CLPoint{boundary, 0});
      const int64_t trailing = (m_orientation == kRows ? cell.bottom : cell.right) - int64_t{Leading()};
      m_drag_pos = Saturate32(std::max<int64_t>(trailing, m_drag_min));
      InvalBand();
      RequestCapture();
      return LMessage::Empty();
    }
  } else if (in.Is(LMouse_Move) && m_drag_pos >= 0) {
    const CLRect cell = m_list.CellRect(m_orientation == kRows ? CLPoint{0, m_boundary} : CLPoint{m_boundary, 0});
    const int64_t trailing = (m_orientation == kRows ? cell.bottom : cell.right) - int64_t{Leading()};
    const int32_t position = Saturate32(std::max<int64_t>(trailing + mouse_along - m_click_along, m_drag_min));
    if (position != m_drag_pos) {
      InvalBand();
      m_drag_pos = position;
      InvalBand();
    }
    return LMessage::Empty();
  } else if (in.Is(LMouse_Release) && m_drag_pos >= 0) {
    InvalBand();
    const int64_t cells = int64_t{m_boundary} - FirstVisible() + 1;
    const int64_t position = m_drag_pos;
    m_drag_pos = -1;
    if (cells < 1) return LMessage::Empty();
    const int32_t size = Saturate32(std::max<int64_t>((cells / 2 + position) / cells, 1));
    int32_t& stored = m_orientation == kRows ? m_cell_height : m_cell_width;
    if (size == stored) return LMessage::Empty();
    stored = size;
    return LMessage(CListDivider_Change, this, Parent());
  }
  return LPane::Handle(in);
}

LPane* CListDivider::HitTest(CLPoint point) {
  if (!LPane::HitTest(point)) return nullptr;
  return BoundaryAt(point) >= 0 ? this : nullptr;
}

void CListDivider::Draw(LDrawContext& context) {
  if (m_drag_pos >= 0) context.FillRect(BandRect(), LColor::FromGrey(1).Get(), 0);
}
