/*
 * Handles drags over panes and lists, and starts drags out of a list. The list hands its messages
 * to a helper's Track: those from an LDrop are decoded into states, drive scrolling near the edges
 * and place an insertion mark, while mouse, timer and dragger messages decide when a press becomes
 * a drag. The code Track returns tells the list how to go on. After an enter the drag has to be
 * accepted, or later moves and drops are not reported as such. The clicked cell is remembered
 * while a request runs, which tells the list's own drag from a foreign one.
 */
#include "ui/dnd/list_drag_drop.h"

#include <algorithm>

#include "foundation/graphics/color_cache.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/input/key_repeat.h"
#include "ui/dnd/dragger.h"
#include "ui/draw/draw_context.h"
#include "ui/lists/cell_set_iter.h"
#include "ui/lists/list_pane.h"

namespace {

constexpr uint32_t kMarkColor = 4;  // the standard colour of drop marks
constexpr int32_t kScrollZoneMax = 8;
constexpr int32_t kMarkHalfWidth = 2;

// When high lies below low, low wins.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(value, high)); }

// The 2-pixel frame inside `rect`.
CLRegion InnerFrame(const CLRect& rect) {
  CLRegion frame = CLRegion::Create(rect);
  CLRect inner = rect;
  inner.Inset(2, 2);
  // A rectangle 4 pixels or less across has no inside left and stays filled.
  if (!inner.IsEmpty()) frame.Subtract(inner);
  return frame;
}

uint32_t CountCells(const CLRegion& cells) {
  uint32_t count = 0;
  LCellSetIter iter(cells, false, false);
  while (iter.Next()) ++count;
  return count;
}

}  // namespace

// ---- CScrollHelper

void CScrollHelper::Track(CLPoint point, const CLRect& rect, int32_t horizontal_zone, int32_t vertical_zone) {
  CLRect inner = rect;
  inner.Inset(horizontal_zone, vertical_zone);
  // With a zone of 8 in a frame from 0 to 100, x = 91 is still in the middle and x = 92 scrolls
  // right. Points beyond the frame scroll as well.
  if (point.x >= inner.left && point.x < inner.right && point.y >= inner.top && point.y < inner.bottom) {
    Stop();
    return;
  }
  m_row_direction = point.y < inner.top ? -1 : (point.y >= inner.bottom ? 1 : 0);
  m_column_direction = point.x < inner.left ? -1 : (point.x >= inner.right ? 1 : 0);
  // Further moves in the zone only change the direction; restarting the timer on each would put
  // the scroll off for as long as the mouse keeps moving.
  if (m_ticks == 0) {
    m_ticks = 1;
    m_timer.Start(platform::KeyRepeatDelayMs());
  }
}

void CScrollHelper::Stop() noexcept {
  m_timer.Stop();
  m_column_direction = 0;
  m_row_direction = 0;
  m_ticks = 0;
}

LMessage CScrollHelper::Handle(const LMessage& in) {
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    // The first two waits last the repeat delay, later ones the shorter step of the interval: with
    // 400 ms and 50 ms, scrolls come at 400, 800, 850 and so on.
    if (m_ticks < 2) {
      ++m_ticks;
      m_timer.Start(platform::KeyRepeatDelayMs());
    } else {
      m_timer.Start(platform::KeyRepeatIntervalMs());
    }
    return LMessage(CScrollHelper_Scroll, this, Parent());
  }
  return LHandler::Handle(in);
}

// ---- CPaneDropHelper

int32_t CPaneDropHelper::Track(const LMessage& message) {
  const int32_t state = Decode(message);
  switch (state) {
    case kDropStateEnter:
      m_accepting = false;
      return state;
    case kDropStateLeave:
      Invalidate(m_highlight);
      m_highlight.SetNull();
      m_accepting = false;
      return state;
    case kDropStateDrag:
    case kDropStateDrop:
      // Until Accept is called, moves and drops read as no state at all.
      if (!m_accepting) return kDropStateNone;
      if (state == kDropStateDrop) {
        Invalidate(m_highlight);
        m_highlight.SetNull();
        m_accepting = false;
      }
      return state;
    default:
      return state;
  }
}

void CPaneDropHelper::Accept() {
  m_accepting = true;
  Invalidate(m_highlight);
  m_highlight.SetNull();
  SetEffect(kDropCopy);
}

void CPaneDropHelper::SetHighlight(const CLRegion& region) {
  if (!m_accepting) return;
  CLRegion next;
  // Only the bounding box is framed, whatever the region's shape.
  if (!region.IsNull()) next = InnerFrame(region.Bounds());
  if (next == m_highlight) return;
  // The old frame has to be invalidated before it is overwritten, or it would stay on the screen.
  Invalidate(m_highlight);
  m_highlight = next;
  Invalidate(m_highlight);
  SetEffect(region.IsNull() ? kDropNone : kDropCopy);
}

void CPaneDropHelper::DrawHighlight(LDrawContext& context) const {
  if (!m_accepting || m_highlight.IsNull()) return;
  const LHandle<LColor> color = LColor::FromIndex(kMarkColor);
  context.FillRegion(m_highlight, color.Get(), 0);
}

void CPaneDropHelper::Invalidate(const CLRegion& region) {
  if (Pane() && !region.IsNull()) Pane()->InvalRect(region, region);
}

// ---- CListDropHelper

CListDropHelper::CListDropHelper(LListPane* list) : LDropTarget(list), LHandler(nullptr), m_list(list) {}

CListDropHelper::~CListDropHelper() = default;

int32_t CListDropHelper::Track(const LMessage& message) {
  // A disabled list never becomes a target.
  if (message.Is(LDrop_Sense) && m_list && !m_list->IsEnabled()) return kDropStateNone;
  const int32_t state = Decode(message);
  switch (state) {
    case kDropStateEnter:
      m_accepting = false;
      return state;
    case kDropStateLeave:
      m_scroll.Stop();
      HideMark();
      return state;
    case kDropStateDrag: {
      const CLRect& frame = m_list->Frame();
      const int32_t width = frame.right - frame.left;
      const int32_t height = frame.bottom - frame.top;
      // Scrolling runs even before the drag is accepted. A quarter of the frame limits the zone in
      // small lists: a width of 20 gives 5, a width of 100 gives 8.
      m_scroll.Track(DragPoint(), frame, std::min(width / 4, kScrollZoneMax), std::min(height / 4, kScrollZoneMax));
      return m_accepting ? state : kDropStateNone;
    }
    case kDropStateDrop:
      m_scroll.Stop();
      if (!m_accepting) return kDropStateNone;
      HideMark();
      return state;
    default:
      return state;
  }
}

// Turns "as offered" into a definite operation: copy when the source allows copy alone, otherwise
// move, also when no drag is held.
int32_t CListDropHelper::Resolve(int32_t effect) const {
  if (effect != kDropAsOffered) return effect;
  return Drag() && Drag()->IsCopyOnly() ? kDropCopy : kDropMove;
}

void CListDropHelper::Accept(int32_t effect) {
  m_accepting = true;
  SetEffect(effect);
}

void CListDropHelper::SetEffect(int32_t effect) {
  m_effect = Resolve(effect);
  LDropTarget::SetEffect(m_effect);
}

void CListDropHelper::UpdateMark(int32_t effect, CLPoint position, int32_t kind) {
  // Comes before the early return because the operation is reset with each reported move and has
  // to be chosen again even when the mark stays put.
  SetEffect(effect);
  if (m_mark_shown && position == m_mark && kind == m_mark_kind) return;
  // Taken before the fields change, since MarkRegion works from them.
  const CLRegion old_mark = MarkRegion();
  m_mark = position;
  m_mark_kind = kind;
  m_mark_shown = true;
  if (!old_mark.IsNull()) m_list->InvalRegion(old_mark);
  const CLRegion new_mark = MarkRegion();
  if (!new_mark.IsNull()) m_list->InvalRegion(new_mark);
}

CLRegion CListDropHelper::MarkRegion() const {
  // A negative position is how DragOver asks for no visible mark.
  if (!m_mark_shown || m_mark.x < 0 || m_mark.y < 0) return {};
  const CLRect list = m_list->Frame();
  const CLRect cell = m_list->CellRect(m_mark);
  CLRegion mark;
  switch (m_mark_kind) {
    case kMarkRowGap:
      // The mark straddles the edge: a cell top of 40 gives 38 to 42. For the gap after the last
      // row, y equals Rows(), so CellRect is asked for a cell one past the end.
      mark = CLRegion::Create({cell.left, cell.top - kMarkHalfWidth, cell.right, cell.top + kMarkHalfWidth});
      break;
    case kMarkColumnGap:
      mark = CLRegion::Create({cell.left - kMarkHalfWidth, cell.top, cell.left + kMarkHalfWidth, cell.bottom});
      break;
    case kMarkCell:
      mark = InnerFrame(cell);
      break;
    case kMarkRow:
      mark = InnerFrame({list.left, cell.top, list.right, cell.bottom});
      break;
    case kMarkColumn:
      mark = InnerFrame({cell.left, list.top, cell.right, list.bottom});
      break;
    default:
      break;
  }
  // Cuts off what sticks out of the list: for a first row starting at the list's top, only the
  // lower 2 pixels of the gap mark remain.
  mark.Intersect(CLRegion::Create(list));
  return mark;
}

void CListDropHelper::DrawMark(LDrawContext& context) const {
  const CLRegion mark = MarkRegion();
  if (mark.IsNull()) return;
  const LHandle<LColor> color = LColor::FromIndex(kMarkColor);
  context.FillRegion(mark, color.Get(), 0);
}

CLPoint CListDropHelper::DragPoint() const {
  if (!Drag()) return {-1, -1};
  return m_list->GlobalToLocal(Drag()->GlobalPoint());
}

CLPoint CListDropHelper::DropGap() const { return m_list->NearestGap(DragPoint()); }

CLPoint CListDropHelper::DropCell() const { return m_list->CellAt(DragPoint()); }

LMessage CListDropHelper::Handle(const LMessage& in) {
  if (in.Is(CScrollHelper_Scroll) && in.Origin() == &m_scroll) {
    const CLPoint delta = m_list->ClampScrollDelta(m_scroll.Direction());
    // A delta clamped to zero means the list cannot scroll further that way.
    if (delta.x != 0 || delta.y != 0) {
      m_list->ScrollTo(m_list->FirstColumn() + delta.x, m_list->FirstRow() + delta.y);
    }
    return LMessage::Empty();
  }
  // Everything else of the helper's own goes nowhere: the list is not its
  // owner for other messages.
  if (in.Origin() == &m_scroll) return LMessage::Empty();
  return LHandler::Handle(in);
}

void CListDropHelper::HideMark() {
  // Must be computed while the mark still counts as shown. m_mark itself is kept, because a drop
  // is judged after its mark has been hidden.
  const CLRegion mark = MarkRegion();
  m_mark_shown = false;
  m_accepting = false;
  if (!mark.IsNull()) {
    m_list->InvalRegion(mark);
    m_list->UpdateNow();
  }
}

// ---- CListDragDropHelper

CListDragDropHelper::CListDragDropHelper(LListPane* list, int32_t orientation, uint32_t flags)
    : CListDropHelper(list), m_start_timer(list), m_flags(flags), m_orientation(orientation) {}

CListDragDropHelper::~CListDragDropHelper() {
  // The list hands its messages to this helper: nothing of the helper's
  // going away may reach it.
  m_start_timer.Stop();
  m_start_timer.SetParent(nullptr);
  m_request.reset();
}

// The source cell is set when a request is made and put back to {-1, -1} when it ends, so this
// holds just for drags begun in this list.
bool CListDragDropHelper::IsOwnDrag() const noexcept {
  return (m_orientation == LListPane::kRows ? m_source.y : m_source.x) >= 0;
}

int32_t CListDragDropHelper::Track(const LMessage& message) {
  // Children and timers going away (this helper's own among them) are the
  // list's business.
  if (message.Is(LHandler_Destructing) || message.Is(LPane_Destructing)) return kNormal;
  if (dynamic_cast<LDrop*>(message.Origin())) {
    switch (CListDropHelper::Track(message)) {
      case kDropStateEnter:
        m_chosen_effect = EnterEffect();
        return kEntered;
      case kDropStateLeave:
        return kNormal;
      case kDropStateDrag:
        return DragOver();
      case kDropStateDrop:
        return Drop();
      default:
        // The sense ends here, also one that a disabled list left unanswered, and so do moves and
        // drops of a drag that was not accepted.
        return kTaken;
    }
  }
  return TrackMouse(message);
}

// As Track, but a press whose request ended without a drag reads as kEnded, so the caller can
// treat it as a click.
int32_t CListDragDropHelper::TrackClick(const LMessage& message) {
  // Track lets the request go at its end, so ask first.
  const bool click_ended = message.Is(CDragger_End) && m_request &&
                           message.Origin() == static_cast<const LHandler*>(m_request.get()) &&
                           !m_request->DidDrag();
  const int32_t action = Track(message);
  return click_ended && action != kNormal ? kEnded : action;
}

int32_t CListDragDropHelper::TrackMouse(const LMessage& message) {
  LListPane* const list = List();
  LMouseState* const mouse = LMouseState::Instance();
  if (message.Is(LMouse_Bkgnd)) return kTaken;
  if (message.Is(LMouse_Click) && mouse) {
    constexpr uint32_t kModifiers = kModifierShift | kModifierControl | kModifierOption | kModifierCommand;
    m_start_timer.Stop();  // a new gesture
    m_click_on_selection = false;
    // A press with a modifier is left to the list and starts no drag.
    if ((mouse->Flags() & kModifiers) != 0) return kNormal;
    const LMousePoint where = mouse->Location();
    m_click = list->CellAt(list->GlobalToLocal({where.x, where.y}));
    m_click_on_selection = false;
    if (list->Tracker().Mode() == LListSelTracker::kModeSingle) {
      m_start_timer.Start(0);
      return kNormal;
    }
    if (!list->Selection().Contains(m_click)) {
      // On an unselected cell a drag needs a hold of kHoldMs; a move before that stops the timer
      // and leaves the gesture to the list.
      m_start_timer.Start(kHoldMs);
      return kNormal;
    }
    // The list does not see the click, so the selection survives; it takes
    // the mouse so that the release comes here.
    m_click_on_selection = true;
    m_start_timer.Start(0);
    list->RequestCapture();
    return kTaken;
  }
  if (message.Is(LMouse_Move)) {
    m_start_timer.Stop();
    return kNormal;
  }
  if (message.Is(LMouse_Release)) {
    // Brings the expiry forward; if the list no longer has the mouse by then, StartTimerExpired
    // ends the gesture instead of making a request.
    if (m_start_timer.IsWaiting() || m_start_timer.IsHeld()) m_start_timer.Start(0);
    return kNormal;
  }
  if (message.Is(LTimer_Expire) && message.Origin() == &m_start_timer) return StartTimerExpired();
  if (m_request && message.Origin() == m_request.get()) {
    if (message.Is(CDragger_Drag)) return DragStarts();
    if (message.Is(CDragger_End)) return RequestEnded();
  }
  return kNormal;
}

int32_t CListDragDropHelper::StartTimerExpired() {
  LListPane* const list = List();
  const LMouseState* const mouse = LMouseState::Instance();
  if (!mouse || mouse->Capture() != list) {
    // The button went up before a drag could start: a click on a selected
    // cell selects just that cell.
    if (m_click_on_selection) {
      m_click_on_selection = false;
      list->SelectCell(m_click);
      list->RequestFocus();
    }
    return kEnded;
  }
  if (m_click.x < 0 || m_click.y < 0 || m_click.x >= list->Columns() || m_click.y >= list->Rows()) return kTaken;
  // Destroys an old request before the new one is made; the assignment alone would do it the other
  // way round.
  m_request.reset();
  m_request = std::make_unique<CDragger>(list);
  // From here until RequestEnded a drag counts as the list's own, and SetDragData has a request to
  // fill.
  m_source = m_click;
  m_payload_flag = false;
  return kRequest;
}

int32_t CListDragDropHelper::DragStarts() {
  LListPane* const list = List();
  // The selected cells in view, in global coordinates.
  const int32_t first_row = list->FirstRow();
  const int32_t first_column = list->FirstColumn();
  // This region is in cells, not pixels. Clipping it to the view keeps the loop below short for a
  // large selection.
  CLRegion visible_cells = CLRegion::Create(
      {first_column, first_row, first_column + list->VisibleColumns(), first_row + list->VisibleRows()});
  visible_cells.Intersect(list->Selection());
  const CLPoint local_origin = list->GlobalToLocal({0, 0});
  CLRegion region;
  LCellSetIter iter(visible_cells, m_orientation == LListPane::kColumns, false);
  while (iter.Next()) region.Union(list->CellRect(CLPoint{iter.Column(), iter.Row()}));
  // GlobalToLocal({0, 0}) is the negated global origin of the list: with the list at 300, 200 it
  // gives -300, -200, so the cells move by +300, +200.
  region.Offset(-local_origin.x, -local_origin.y);
  m_request->SetRegion(region);
  // A real drag has begun, so the end of the request must not reduce the selection to the clicked
  // cell.
  m_click_on_selection = false;
  return kDragStarts;
}

int32_t CListDragDropHelper::RequestEnded() {
  int32_t result = kTaken;
  // The list never saw this press, so a click without a drag selects its cell here. DidDrag has to
  // be asked before the request is destroyed.
  if (m_click_on_selection && !m_request->DidDrag()) {
    List()->SelectCell(m_click);
    List()->RequestFocus();
    result = kEnded;
  }
  m_click_on_selection = false;
  m_source = {-1, -1};
  m_request.reset();
  return result;
}

// Shift on a list that takes drops on cells comes first; after that a foreign drag copies, and the
// list's own moves unless its source allows copy alone.
int32_t CListDragDropHelper::EnterEffect() const {
  if ((m_flags & kShiftTargetsCells) != 0 && IsShiftKeyDown()) return kDropAdd;
  if (!IsOwnDrag()) return kDropCopy;
  return Drag() && Drag()->IsCopyOnly() ? kDropCopy : kDropMove;
}

int32_t CListDragDropHelper::DragOver() {
  LListPane* const list = List();
  const int32_t columns = list->Columns();
  const int32_t rows = list->Rows();
  if ((m_flags & kShiftTargetsCells) != 0 && IsShiftKeyDown()) {
    const CLPoint cell = DropCell();
    if (cell.x < 0 || cell.y < 0 || cell.x >= columns || cell.y >= rows) {
      UpdateMark(kDropNone, {-1, -1}, kMarkCell);
      return kTaken;
    }
    // Set before the message so that its handler finds the current cell. An effect set during the
    // message gives way to kDropAdd below.
    m_target = cell;
    LMessage(CListDragDropHelper_Sense, list, list).Send();
    UpdateMark(kDropAdd, cell, kMarkCell);
    return kTaken;
  }
  const CLPoint gap = DropGap();
  const CLPoint cell = DropCell();
  if (m_orientation == LListPane::kRows) {
    // Along the rows the target is a gap, so 5 rows allow 0 to 5; across them it is a cell, held
    // at 0 in a list without columns.
    m_target = {Clamp(cell.x, 0, std::max(columns - 1, 0)), Clamp(gap.y, 0, rows)};
  } else {
    m_target = {Clamp(gap.x, 0, columns), Clamp(cell.y, 0, std::max(rows - 1, 0))};
  }
  LMessage(CListDragDropHelper_Sense, list, list).Send();
  // Read after the message, so an effect its handler sets counts at once, though only for the
  // list's own drag.
  const int32_t effect = IsOwnDrag() ? m_default_effect : kDropCopy;
  UpdateMark(effect, m_target, m_orientation == LListPane::kRows ? kMarkRowGap : kMarkColumnGap);
  return kTaken;
}

int32_t CListDragDropHelper::Drop() {
  LListPane* const list = List();
  const CLPoint mark = MarkPosition();
  const int32_t columns = list->Columns();
  const int32_t rows = list->Rows();
  // The lower limit of 1 lets an empty list take a drop at {0, 0}, while the {-1, -1} of a missed
  // cell is refused.
  const bool valid = m_orientation == LListPane::kRows
                         ? mark.x >= 0 && mark.x < std::max(columns, 1) && mark.y >= 0 && mark.y <= rows
                         : mark.x >= 0 && mark.x <= columns && mark.y >= 0 && mark.y < std::max(rows, 1);
  if (!valid) return kTaken;
  const bool plain_move = IsOwnDrag() && !(Drag() && Drag()->IsCopyOnly()) && !IsShiftKeyDown() && !m_payload_flag;
  if (plain_move) {
    const int32_t source = m_orientation == LListPane::kRows ? m_source.y : m_source.x;
    const int32_t index = m_orientation == LListPane::kRows ? mark.y : mark.x;
    // Moving row 3 to gap 3 or gap 4 would leave it where it is, so such a drop is taken without
    // being reported as one.
    if (index == source || index == source + 1) return kTaken;
  }
  // Shift may have changed since the enter, so the effect is worked out anew.
  m_chosen_effect = EnterEffect();
  return kDropped;
}

void CListDragDropHelper::SetEffect(int32_t effect) {
  m_default_effect = effect;
  // Accept calls SetEffect in its turn; were that call dispatched virtually to this method, the
  // two would call each other without end.
  Accept(effect);
}

void CListDragDropHelper::SetDragData(LHandle<LScrapData> payload, bool flag) {
  if (!m_request) return;
  SetDragPayload(*m_request, std::move(payload));
  m_payload_flag = flag;
}

// Where the source stands once one item has been inserted at the mark: source 5 with mark 2 gives
// 6, source 2 with mark 5 stays 2. Without a source it is -1.
int32_t CListDragDropHelper::SourceIndexAfterInsert() const noexcept {
  const int32_t source = m_orientation == LListPane::kRows ? m_source.y : m_source.x;
  if (source < 0) return -1;
  const int32_t mark = m_orientation == LListPane::kRows ? MarkPosition().y : MarkPosition().x;
  return source >= mark ? source + 1 : source;
}

// Moves a cell position back by the selected cells to its left in its row and above it in its
// column. With rows 1 and 2 of column 0 selected, {0, 5} becomes {0, 3}. A position that is
// selected, or directly right of or below a selected cell, gives {-1, -1}.
CLPoint PosAfterRemovingSelection(CLPoint cell, const CLRegion& selection) {
  if (selection.Contains(cell) || selection.Contains({cell.x - 1, cell.y}) || selection.Contains({cell.x, cell.y - 1})) {
    return {-1, -1};
  }
  const CLRect bounds = selection.Bounds();
  CLRegion left = selection;
  // Taking the smaller edge keeps the rectangle from turning inside out when the selection begins
  // to the right of the cell; it is then empty and counts nothing.
  left.Intersect(CLRegion::Create({std::min(bounds.left, cell.x), cell.y, cell.x, cell.y + 1}));
  CLRegion above = selection;
  above.Intersect(CLRegion::Create({cell.x, std::min(bounds.top, cell.y), cell.x + 1, cell.y}));
  return {cell.x - static_cast<int32_t>(CountCells(left)), cell.y - static_cast<int32_t>(CountCells(above))};
}

void SetDragPayload(CDragger& request, LHandle<LScrapData> payload) { request.SetPayload(std::move(payload)); }
