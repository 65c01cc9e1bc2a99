/*
 * Shows a grid of cells through a small set of cell frames. Outside live cells mode, a cell
 * without a frame of its own is drawn by one prototype frame, loaded and placed for it. Frames sit
 * in records: the edit record follows the mouse, the focus record holds the keyboard focus, and an
 * array keeps the others. Records swap contents, so a frame changes role without being rebuilt. A
 * focus request from a cell frame arrives in Handle, which moves its record into the focus role.
 * Batches gather invalidations until the outermost one ends.
 */
#include "ui/lists/cell_list.h"

#include <algorithm>
#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/panes/key_state.h"
#include "ui/text/edit_text.h"

namespace {

constexpr uint32_t kSelectedColorIndex = 3;  // the standard selection background

CLPoint Corner(const CLRect& rect) noexcept { return {rect.left, rect.top}; }

// Row order: the row decides first, the column only within a row, so {5, 0} comes before {0, 1}.
// The array of live records is kept in this order.
bool Before(CLPoint a, CLPoint b) noexcept { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// Whether `handler` is `frame` or lies inside it (up the parent panes; a
// handler that is not a pane goes up its owners).
bool LiesIn(const LHandler* handler, const LPane* frame, const LPane* list) noexcept {
  // The climb stops at the list, so the list itself, a handler outside it and null all give false.
  for (const LHandler* at = handler; at && at != list; ) {
    if (at == frame) return true;
    const auto* pane = dynamic_cast<const LPane*>(at);
    at = pane ? static_cast<const LHandler*>(pane->ParentPane()) : at->Parent();
  }
  return false;
}

// The innermost focused pane of a cell frame: down its frames' focused
// children; null when the frame has none.
LPane* FocusedField(CCellFrame& cell) {
  LPane* field = cell.FocusedChild();
  while (auto* inner = dynamic_cast<LFrame*>(field)) {
    // A frame without a focused child is itself the innermost field, so the descent ends on it
    // rather than on null.
    if (!inner->FocusedChild()) break;
    field = inner->FocusedChild();
  }
  return field;
}

// std::clamp needs low <= high, so callers must not pass a high of -1 for an empty grid; ArrowKey
// raises it to 0 first.
int32_t ClampTo(int64_t value, int32_t low, int32_t high) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

}  // namespace

// ---- Cell references

CCellListPane::CellRef::CellRef(CCellListPane& list, CLPoint position, bool live_only)
    : m_list(&list), m_position(position) {
  // An existing frame for the position is preferred, looked up in the edit record, the focus
  // record and then the array. Only when none holds it, and the caller accepts more than live
  // cells, is a new frame loaded.
  if (list.m_edit.Holds(position)) {
    m_frame = list.m_edit.frame.get();
  } else if (list.m_focus.Holds(position)) {
    m_frame = list.m_focus.frame.get();
  } else if (CellRecord* live = list.FindLive(position)) {
    m_frame = live->frame.get();
  } else if (!live_only && list.InGrid(position)) {
    const bool had_edit = list.m_edit.InUse();
    // Copied before MakeEditCell, which overwrites the edit record; the old position is the key
    // for finding its record in the array afterwards.
    const CLPoint previous = list.m_edit.position;
    list.MakeEditCell(position);
    if (list.m_edit.Holds(position)) {
      m_frame = list.m_edit.frame.get();
      // The cell that was the edit cell stays the edit cell; the new frame
      // waits in the array.
      if (had_edit) {
        if (std::unique_ptr<CellRecord> earlier = list.TakeLive(previous)) {
          // With A as edit cell and B asked for, MakeEditCell leaves B in m_edit and A in the
          // array. The swap puts A back and StoreInArray files B. m_frame stays valid throughout,
          // because only ownership of the frame moves.
          Exchange(*earlier, list.m_edit);
          list.StoreInArray(std::move(earlier));
        }
      }
    }
  }
  // True only for a frame that really holds this cell. The prototype, taken as a fallback below,
  // serves for measuring and leaves this false.
  m_live = m_frame != nullptr;
  if (!m_frame) m_frame = list.PrototypeCell();
  if (m_frame) {
    const CLPoint cell = Corner(list.CellRect(position));
    const CLPoint origin = Corner(m_frame->Frame());
    // The shift from where the frame lies to where the cell lies. It is zero for a frame already
    // in its cell; a prototype at (0, 0) standing in for a cell at (120, 40) gives (120, 40).
    m_offset = {Saturate32(int64_t{cell.x} - origin.x), Saturate32(int64_t{cell.y} - origin.y)};
  }
}

CLRect CCellListPane::CellRef::ToListRect(const CLRect& rect) const noexcept {
  CLRect result = rect;
  if (m_frame) {
    const CLPoint origin = Corner(m_frame->Frame());
    // Frame origin plus offset is the corner of the cell, so a rectangle at (5, 5) in a cell at
    // (120, 40) comes out at (125, 45). This holds while the frame stays where it was when the
    // reference was made.
    result.Offset(SaturatingAdd(origin.x, m_offset.x), SaturatingAdd(origin.y, m_offset.y));
  }
  return result;
}

// Takes a rectangle relative to the corner of the cell. The cell is looked up again on each call,
// so a scroll since the reference was made does no harm here.
void CCellListPane::CellRef::Invalidate(const CLRect& rect) const {
  CLRect area = rect;
  const CLRect cell = m_list->CellRect(m_position);
  area.Offset(cell.left, cell.top);
  m_list->InvalRegion(CLRegion::Create(area));
}

// ---- Batches

CCellListPane::BatchScope::BatchScope(CCellListPane& list) : m_list(list) { m_list.BatchBegin(); }

CCellListPane::BatchScope::~BatchScope() { m_list.BatchEnd(); }

// Batches nest: each call refreshes the stored draw environment and raises the depth, and the
// regions gathered so far stay. Each call needs its BatchEnd, which BatchScope guarantees on early
// returns too.
void CCellListPane::BatchBegin() {
  if (!m_pending_draw) m_pending_draw = std::make_unique<PendingDraw>();
  LDrawEnv env;
  // Calls the base class by name, because the override in this class would hand back the
  // environment already stored in the pending draw.
  LListPane::FillDrawEnv(env);
  m_pending_draw->env = std::move(env);
  ++m_batch_depth;
}

void CCellListPane::BatchEnd() {
  if (m_batch_depth > 0 && --m_batch_depth > 0) return;
  if (!m_pending_draw) return;
  // Moved out before the flush: InvalRect collects while m_pending_draw is set, so with it still
  // in place the regions would go back into the batch instead of on to the base class.
  const std::unique_ptr<PendingDraw> pending = std::move(m_pending_draw);
  if (!pending->redraw.IsNull() || !pending->erase.IsNull()) InvalRect(pending->redraw, pending->erase);
}

// ---- Construction

CCellListPane::CCellListPane(LHandler* owner, LPane* parent, uint32_t selection_mode,
                             bool keep_selection_on_focus, bool live_cells_mode)
    : LListPane(owner, parent, selection_mode),
      m_keep_selection_on_focus(keep_selection_on_focus),
      m_live_cells_mode(live_cells_mode) {}

CCellListPane::~CCellListPane() {
  // Hidden first, so that the frames going away invalidate nothing.
  ChangeState(LPaneState::kHide);
  // The frames go while this object is still whole. Messages they send as they die can still reach
  // Handle, which drops those of child panes.
  m_live.clear();
  m_prototype.reset();
  m_focus.frame.reset();
  m_edit.frame.reset();
  m_pending_draw.reset();
}

void CCellListPane::SetBackColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(color, m_back_color)) return;
  m_back_color = color;
  // Only a list with a colour of its own covers what lies behind it.
  SetOpaque(static_cast<bool>(color));
  BatchScope batch(*this);
  ForEachRecord([this](CellRecord& record) {
    // Unselected cells take the list colour as their background, so each loaded frame must be
    // given the new one.
    if (record.InUse()) ApplyCellLook(*record.frame, record.position, IsSelected(record.position));
  });
  InvalRegion(CLRegion::Create(Frame()));
}

// ---- Records

void CCellListPane::Exchange(CellRecord& a, CellRecord& b) noexcept {
  // Position and frame travel together, so a record never claims a cell that its frame does not
  // show. Pointers to the frames stay valid, since only the owner changes.
  std::swap(a.position, b.position);
  std::swap(a.frame, b.frame);
}

bool CCellListPane::InGrid(CLPoint position) const noexcept {
  return position.x >= 0 && position.y >= 0 && position.x < Columns() && position.y < Rows();
}

LPaneState CCellListPane::ActiveState() const noexcept {
  return IsEnabled() && HasFlags(kActive) ? LPaneState::kActivate : LPaneState::kDeactivate;
}

// Visits records that have a frame, whether or not they hold a cell, so visitors that need a cell
// must test InUse. The array is walked directly: a visitor may release a record but must not
// insert into or erase from m_live.
template <typename Visit>
void CCellListPane::ForEachRecord(Visit&& visit) {
  if (m_edit.frame) visit(m_edit);
  if (m_focus.frame) visit(m_focus);
  for (const std::unique_ptr<CellRecord>& record : m_live) {
    if (record->frame) visit(*record);
  }
}

// Hides the frame and marks the record free with {-1, -1}, a position outside any grid. The frame
// itself is kept for the next cell.
void CCellListPane::ReleaseRecord(CellRecord& record) {
  if (record.frame) record.frame->ChangeState(LPaneState::kNotShown);
  record.position = {-1, -1};
}

// On a position outside the grid, or when LoadCell refuses, the record simply stays free. Callers
// learn the outcome by testing Holds or InUse afterwards.
void CCellListPane::LoadCellAt(CellRecord& record, CLPoint position) {
  ReleaseRecord(record);
  if (!record.frame || !InGrid(position)) return;
  CCellFrame& frame = *record.frame;
  if (!LoadCell(frame, position)) return;
  const CLRect rect = CellRect(position);
  if (frame.Frame() == rect) {
    frame.ChangeState(LPaneState::kPlaced);
  } else {
    frame.SetFrame(rect);
  }
  ApplyCellLook(frame, position, IsSelected(position));
  // A frame coming into use has missed the states sent to the cells while it was free, since
  // SendToCells skips free records. Activity, click-through, key window and visibility are
  // therefore replayed from the flags of the list.
  frame.ChangeState(ActiveState());
  const bool click_through = (Flags() & (kClickThrough | kInClickThrough)) != 0;
  frame.ChangeState(click_through ? LPaneState::kInClickThrough : LPaneState::kNotInClickThrough);
  frame.ChangeState(HasFlags(kKeyWindow) ? LPaneState::kKeyWindow : LPaneState::kNotKeyWindow);
  if (HasFlags(kVisible | kShown)) frame.ChangeState(LPaneState::kShown);
  // Set last, so that the record does not count as holding the cell until the frame is loaded and
  // has its states.
  record.position = position;
}

std::unique_ptr<CCellListPane::CellRecord> CCellListPane::TakeSpare() {
  // Looking at the front is enough to find a stored spare, because StoreInArray puts free records
  // there.
  if (!m_live.empty() && !m_live.front()->InUse()) {
    std::unique_ptr<CellRecord> spare = std::move(m_live.front());
    m_live.erase(m_live.begin());
    return spare;
  }
  auto spare = std::make_unique<CellRecord>();
  // CreateCell may give null. The record then goes out without a frame, which LoadCellAt and
  // StoreInArray both accept.
  spare->frame = CreateCell();
  if (spare->frame) PrepareCell(*spare->frame);
  return spare;
}

CCellListPane::CellRecord* CCellListPane::FindLive(CLPoint position) {
  for (const std::unique_ptr<CellRecord>& record : m_live) {
    if (record->Holds(position)) return record.get();
  }
  return nullptr;
}

// Removes the record from the array and gives it to the caller, who must store it again or swap
// its contents elsewhere; otherwise the frame is destroyed with it.
std::unique_ptr<CCellListPane::CellRecord> CCellListPane::TakeLive(CLPoint position) {
  const auto found = std::find_if(m_live.begin(), m_live.end(),
                                  [position](const std::unique_ptr<CellRecord>& record) { return record->Holds(position); });
  if (found == m_live.end()) return nullptr;
  std::unique_ptr<CellRecord> record = std::move(*found);
  m_live.erase(found);
  return record;
}

void CCellListPane::StoreInArray(std::unique_ptr<CellRecord> record) {
  // A record without a frame is of no use as a spare and is dropped here.
  if (!record || !record->frame) return;
  if (!record->InUse()) {
    record->position = {-1, -1};
    m_live.insert(m_live.begin(), std::move(record));
    return;
  }
  const CLPoint position = record->position;
  // Finds the first used record that comes later in row order. Free records are passed over, so
  // they stay in front: with a spare, {0, 0} and {2, 0} stored, {1, 0} goes between the last two.
  const auto at = std::find_if(m_live.begin(), m_live.end(), [position](const std::unique_ptr<CellRecord>& other) {
    return other->InUse() && Before(position, other->position);
  });
  m_live.insert(at, std::move(record));
}

// Moves the contents out and leaves an empty record behind, so m_edit and m_focus, which are
// members and not array entries, can be stored as well.
void CCellListPane::StoreInArray(CellRecord& record) {
  auto moved = std::make_unique<CellRecord>();
  Exchange(*moved, record);
  StoreInArray(std::move(moved));
}

// Makes the cell at the position the edit cell, by taking over its live frame, reusing the idle
// edit frame or loading a spare, in that order. The earlier edit record ends up in the array. If
// loading fails, m_edit is left holding no cell, so callers test Holds.
void CCellListPane::MakeEditCell(CLPoint position) {
  if (m_edit.Holds(position)) return;
  BatchScope batch(*this);
  CellRecord previous;
  // Empties m_edit first, so each branch below can swap a record into it and leave nothing behind
  // in the source.
  Exchange(previous, m_edit);
  if (std::unique_ptr<CellRecord> live = TakeLive(position)) {
    Exchange(m_edit, *live);
  } else if (previous.frame && !previous.InUse()) {
    // The free edit frame serves the new position.
    Exchange(m_edit, previous);
    LoadCellAt(m_edit, position);
  } else {
    if (previous.frame) previous.frame->ChangeState(LPaneState::kUnfocus);
    std::unique_ptr<CellRecord> spare = TakeSpare();
    Exchange(m_edit, *spare);
    LoadCellAt(m_edit, position);
  }
  // Does nothing when the middle branch used up the earlier frame, since the record then has none.
  StoreInArray(previous);
}

void CCellListPane::DropFocusCell() {
  if (!m_focus.frame) return;
  BatchScope batch(*this);
  // The frame must give up the focus before it is hidden and filed as a spare; otherwise a free
  // frame would still count as focused.
  m_focus.frame->ChangeState(LPaneState::kUnfocus);
  ReleaseRecord(m_focus);
  StoreInArray(m_focus);
}

// Makes the frame that asked for the focus the focus record. Only a cell frame itself matches, not
// a pane inside it; for other origins nothing changes and the answer is false.
bool CCellListPane::TakeFocusFrom(const LHandler* origin) {
  if (!origin) return false;
  if (m_focus.frame && origin == m_focus.frame.get()) return true;
  if (m_edit.frame && origin == m_edit.frame.get()) {
    if (m_focus.frame) m_focus.frame->ChangeState(LPaneState::kUnfocus);
    // The two roles swap: the cell that had the focus stays loaded and becomes the edit cell.
    Exchange(m_edit, m_focus);
    return true;
  }
  const auto found = std::find_if(m_live.begin(), m_live.end(), [origin](const std::unique_ptr<CellRecord>& record) {
    return record->frame && origin == record->frame.get();
  });
  if (found == m_live.end()) return false;
  if (m_focus.frame) m_focus.frame->ChangeState(LPaneState::kUnfocus);
  std::unique_ptr<CellRecord> record = std::move(*found);
  m_live.erase(found);
  // After the swap the taken record carries the earlier focus cell, or no frame at all if there
  // was none, and goes back into the array in its proper place.
  Exchange(*record, m_focus);
  StoreInArray(std::move(record));
  return true;
}

void CCellListPane::PlaceRecordFrames() {
  ForEachRecord([this](CellRecord& record) {
    if (record.InUse()) record.frame->SetFrame(CellRect(record.position));
  });
}

void CCellListPane::SendToCells(LPaneState state) {
  ForEachRecord([state](CellRecord& record) {
    if (record.InUse()) record.frame->ChangeState(state);
  });
}

void CCellListPane::Refresh() {
  // In live cells mode the cells have frames that receive the state themselves, so the list asks
  // for no redraw of its own.
  if (!m_live_cells_mode) InvalRegion(CLRegion::Create(Frame()));
}

// ---- Public cell operations

CCellFrame* CCellListPane::PrototypeCell() {
  if (m_prototype) return m_prototype.get();
  std::unique_ptr<CCellFrame> prototype = CreateCell();
  if (!prototype) return nullptr;
  PrepareCell(*prototype);
  CCellFrame* const frame = prototype.get();
  // Stored before SetCellSize, so that a call to PrototypeCell from there finds this frame and
  // does not create a second one.
  m_prototype = std::move(prototype);
  SetCellSize(frame->PrefWidth(0), frame->PrefHeight(0));
  frame->SetFrame(CellRect({0, 0}));
  return frame;
}

// Lends out the prototype loaded for one cell. The next cell drawn or prepared loads it anew, so
// the result is good only for immediate use.
CCellFrame* CCellListPane::PrepareCellAt(CLPoint position) {
  CCellFrame* const prototype = PrototypeCell();
  if (!prototype || !InGrid(position) || !LoadCell(*prototype, position)) return nullptr;
  prototype->SetFrame(CellRect(position));
  return prototype;
}

void CCellListPane::UpdateCell(CLPoint position) {
  if (!InGrid(position)) return;
  BatchScope batch(*this);
  ForEachRecord([&](CellRecord& record) {
    if (!record.Holds(position)) return;
    if (LoadCell(*record.frame, position)) {
      ApplyCellLook(*record.frame, position, IsSelected(position));
    } else {
      // Nothing to show any more: the background takes the cell.
      ReleaseRecord(record);
    }
  });
  // A live frame is drawn again as well: its panes may draw data the load
  // does not hand them (levels the list keeps), which no pane invalidates.
  InvalRegion(CLRegion::Create(CellRect(position)));
}

void CCellListPane::UpdateAllCells() {
  BatchScope batch(*this);
  ForEachRecord([this](CellRecord& record) {
    if (record.InUse() && !LoadCell(*record.frame, record.position)) ReleaseRecord(record);
  });
  // Every other cell is the prototype's to draw again.
  InvalRegion(CLRegion::Create(Frame()));
}

void CCellListPane::RefreshCell(const CellRef& cell) { UpdateCell(cell.Position()); }

void CCellListPane::ReleaseCells() {
  BatchScope batch(*this);
  // The focus is withdrawn before the records are released. The frames stay where they are, free
  // to be loaded again.
  if (m_focus.frame) m_focus.frame->ChangeState(LPaneState::kUnfocus);
  ForEachRecord([this](CellRecord& record) { ReleaseRecord(record); });
}

void CCellListPane::PrepareAllCells() {
  BatchScope batch(*this);
  ForEachRecord([this](CellRecord& record) { PrepareCell(*record.frame); });
  if (m_prototype) PrepareCell(*m_prototype);
}

// The position is written only on success and may be null when the caller does not need it.
CCellFrame* CCellListPane::FindCellOf(const LHandler* handler, CLPoint* position) const {
  if (!handler) return nullptr;
  const auto check = [&](const CellRecord& record) -> CCellFrame* {
    if (!record.InUse() || !LiesIn(handler, record.frame.get(), this)) return nullptr;
    if (position) *position = record.position;
    return record.frame.get();
  };
  if (CCellFrame* frame = check(m_edit)) return frame;
  if (CCellFrame* frame = check(m_focus)) return frame;
  for (const std::unique_ptr<CellRecord>& record : m_live) {
    if (CCellFrame* frame = check(*record)) return frame;
  }
  return nullptr;
}

bool CCellListPane::GetFocusCell(CLPoint& position) const {
  if (!m_focus.InUse()) return false;
  position = m_focus.position;
  return true;
}

void CCellListPane::FocusCellAt(CLPoint position) {
  BatchScope batch(*this);
  CCellFrame* frame = nullptr;
  if (m_focus.Holds(position)) {
    frame = m_focus.frame.get();
  } else if (CellRecord* live = FindLive(position)) {
    frame = live->frame.get();
  } else {
    // A cell that is already the edit cell also comes this way; MakeEditCell then returns at once.
    // A position outside the grid leaves no frame, and nothing is focused.
    MakeEditCell(position);
    if (m_edit.Holds(position)) frame = m_edit.frame.get();
  }
  if (frame) frame->TabFocus(false, true);
}

void CCellListPane::SelectAndEditCell(CLPoint position) {
  if (!InGrid(position)) return;
  BatchScope batch(*this);
  ScrollIntoView(position);
  // Selecting comes before focusing: a new selection makes SelectionChanged drop the focus cell
  // unless the keep rule applies, so the other order could undo the focus just set.
  SelectCell(position);
  FocusCellAt(position);
  if (!m_focus.Holds(position)) return;
  LPane* const name = NameField(*m_focus.frame);
  if (name && name->FocusTarget()) name->RequestFocus();
  // Tested again because moving the focus to the name field can move or drop the focus record, and
  // its frame is used next.
  if (!m_focus.Holds(position)) return;
  // A text field shows its whole text selected.
  if (auto* text = dynamic_cast<LEditText*>(FocusedField(*m_focus.frame))) text->SelectAll();
}

// Brings the cell into view, makes it the edit cell and focuses the field nearest to the point,
// which is relative to the corner of the cell. The cell focused before is released at the start,
// so on failure the caller must restore it, as ArrowKey does.
bool CCellListPane::ClickCellAt(CLPoint position, CLPoint point) {
  BatchScope batch(*this);
  ReleaseCells();
  // The least scroll that shows the whole cell.
  const auto least = [](int32_t first, int32_t at, int32_t full) {
    const int64_t from_end = int64_t{at} - full + 1;
    // With first column 5 and 3 full columns, column 9 gives 9 - 3 + 1 = 7, showing 7 to 9; column
    // 2 gives 2. The outer minimum keeps the cell itself from being scrolled past when no full
    // column fits.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(first, from_end), at));
  };
  ScrollTo(least(FirstColumn(), position.x, FullColumns()), least(FirstRow(), position.y, FullRows()));
  MakeEditCell(position);
  if (!m_edit.Holds(position)) return false;
  const CLPoint origin = Corner(m_edit.frame->Frame());
  return m_edit.frame->FocusNearest({SaturatingAdd(point.x, origin.x), SaturatingAdd(point.y, origin.y)});
}

// Gives the centre relative to the corner of the cell, so the same aim works in another cell: a
// field at (10, 4) of 60 by 20 gives (40, 14). The focus record must be in use.
CLPoint CCellListPane::FocusedFieldCentre() {
  CCellFrame& cell = *m_focus.frame;
  LPane* const field = FocusedField(cell);
  if (!field) return {CellWidth() / 2, CellHeight() / 2};
  const CLPoint origin = field->OriginIn(&cell);
  const CLRect& rect = field->Frame();
  return {Saturate32(origin.x + rect.Width() / 2), Saturate32(origin.y + rect.Height() / 2)};
}

bool CCellListPane::TryFocusAt(CLPoint position, CLPoint point) {
  CLPoint focus;
  // A positive answer from FocusNearest is not enough; the list must also have recorded a focus
  // cell.
  return ClickCellAt(position, point) && GetFocusCell(focus);
}

// Moves the focus to the next cell in the direction of the key that accepts it. Returns
// kArrowMoved on success, an edge code when no cell that way takes the focus, and kArrowNotHandled
// when the key is not for the list.
int32_t CCellListPane::ArrowKey(const LMessage& in, uint32_t options) {
  const auto* keys = dynamic_cast<const LKeyState*>(in.Origin());
  if (!keys || !in.Is(LKeyboard_Down) || !m_focus.InUse()) return kArrowNotHandled;
  CLPoint step;
  int32_t edge = kArrowNotHandled;
  switch (keys->Navigation()) {
    case LKeyNavigation::kLeft: step = {-1, 0}; edge = kArrowEdgeLeft; break;
    case LKeyNavigation::kRight: step = {1, 0}; edge = kArrowEdgeRight; break;
    case LKeyNavigation::kUp: step = {0, -1}; edge = kArrowEdgeUp; break;
    case LKeyNavigation::kDown: step = {0, 1}; edge = kArrowEdgeDown; break;
    default: return kArrowNotHandled;
  }
  const bool horizontal = step.x != 0;
  const bool backward = step.x < 0 || step.y < 0;
  // Along a single column (row) the key moves between the fields of the
  // cell, when the cell is at least as wide (high) as it is high (wide).
  if ((horizontal && Columns() == 1) || (!horizontal && Rows() == 1)) {
    const bool along = horizontal ? CellWidth() >= CellHeight() : CellHeight() >= CellWidth();
    if (!along) return kArrowNotHandled;
    m_focus.frame->TabFocus(backward, false);
    return kArrowMoved;
  }
  const auto clamped = [this](CLPoint cell) {
    // An empty grid has a last index of -1, which is raised to 0 to keep the range valid.
    return CLPoint{ClampTo(cell.x, 0, std::max(Columns() - 1, 0)), ClampTo(cell.y, 0, std::max(Rows() - 1, 0))};
  };
  const auto next = [&](CLPoint cell) {
    return clamped({SaturatingAdd(cell.x, step.x), SaturatingAdd(cell.y, step.y)});
  };
  const CLPoint start = m_focus.position;
  CLPoint target = next(start);
  // At the border the clamp gives back the starting cell: in three columns, right from column 2
  // stays at 2. Returning here leaves the focus untouched, before any cell is released.
  if (target == start) return edge;
  // Measured before the first attempt, because ClickCellAt releases the focus cell.
  const CLPoint aim = FocusedFieldCentre();
  BatchScope batch(*this);
  for (;;) {
    if (TryFocusAt(target, aim)) return kArrowMoved;
    // A sideways step may also look up the column it reaches: from {0, 3}, going right tries {1,
    // 3}, then {1, 2}, {1, 1} and {1, 0} before column 2. The next option does the same leftwards
    // for vertical steps.
    if ((options & kArrowSearchUp) && horizontal) {
      for (int32_t row = target.y - 1; row >= 0; --row) {
        if (TryFocusAt({target.x, row}, aim)) return kArrowMoved;
      }
    }
    if ((options & kArrowSearchLeft) && !horizontal) {
      for (int32_t column = target.x - 1; column >= 0; --column) {
        if (TryFocusAt({column, target.y}, aim)) return kArrowMoved;
      }
    }
    const CLPoint further = next(target);
    // The step no longer changes the target, so the last cell in this direction has been tried.
    if (further == target) break;
    target = further;
  }
  // Nothing further on takes the focus: it goes back where it was.
  ClickCellAt(start, aim);
  return edge;
}

// ---- Overrides of the list pane

LMessage CCellListPane::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  // Messages about panes being made, and about the end of the list's direct child panes, stop
  // here: cell frames come and go as the list works and do not concern its owners.
  if (in.Is(LPane_Constructing)) return LMessage::Empty();
  if (in.Is(LPane_Destructing) && origin != this) {
    const auto* pane = dynamic_cast<const LPane*>(origin);
    if (pane && pane->ParentPane() == this) return LMessage::Empty();
  }
  if (in.Is(LPane_ReqFocus) && origin != this) {
    auto* const pane = dynamic_cast<LPane*>(origin);
    // The prototype only measures and draws, so it must never become the focus cell.
    if (pane && pane == m_prototype.get()) return LMessage::Empty();
    if (pane && pane->NativeWindow() == NativeWindow()) {
      BatchScope batch(*this);
      if (TakeFocusFrom(origin)) {
        // Judged after TakeFocusFrom, so it concerns the cell that has just received the focus.
        // Its selection survives only if the list was built to keep it and the cell is selected.
        const bool keep = m_keep_selection_on_focus && m_focus.InUse() && IsSelected(m_focus.position);
        if (!keep) ClearSelection();
        // If the list has the focus already, no kFocus state is due to arrive for it, so the frame
        // is told directly. Otherwise StateChanged passes kFocus on later.
        if (HasFlags(kFocused) && m_focus.frame) m_focus.frame->ChangeState(LPaneState::kFocus);
        // The request goes on in the name of the list, so handlers further up deal with the list
        // and not with a frame that can change cells.
        return LMessage(LPane_ReqFocus, this, Parent());
      }
    }
    return LListPane::Handle(in);
  }
  // Options 0 tries only the cells straight ahead. A key that ends at the edge is consumed too;
  // only kArrowNotHandled lets it through to the base class.
  if (in.Is(LKeyboard_Down) && m_focus.InUse() && ArrowKey(in, 0) != kArrowNotHandled) return LMessage::Empty();
  if (in.Is(LMouse_Click)) {
    const LMouseState* const mouse = LMouseState::Instance();
    if (mouse && origin == mouse) {
      const LMousePoint where = mouse->Location();
      // A click outside the cells takes the focus from the list, and StateChanged then drops the
      // focus cell.
      if (!InGrid(CellAt(GlobalToLocal({where.x, where.y})))) ChangeState(LPaneState::kUnfocus);
    }
  }
  return LListPane::Handle(in);
}

void CCellListPane::FillDrawEnv(LDrawEnv& env) {
  if (m_pending_draw) {
    env = m_pending_draw->env;
  } else {
    LListPane::FillDrawEnv(env);
  }
  // Applied after either source, so the list colour replaces the background that the base class or
  // the batch supplied.
  if (m_back_color) env.background = LColorSpec::ToColor(m_back_color);
}

void CCellListPane::InvalRect(const CLRegion& redraw, const CLRegion& erase) {
  if (!HasFlags(kVisible | kShown)) return;
  if (m_pending_draw) {
    // Inside a batch the regions are merged as they come; clipping to the frame waits until the
    // batch is flushed, when the frame may have changed.
    m_pending_draw->redraw.Union(redraw);
    m_pending_draw->erase.Union(erase);
    return;
  }
  const CLRegion frame = CLRegion::Create(Frame());
  CLRegion area = redraw;
  area.Intersect(frame);
  CLRegion cleared = erase;
  cleared.Intersect(frame);
  if (area.IsNull() && cleared.IsNull()) return;
  LListPane::InvalRect(area, cleared);
}

void CCellListPane::InvalRegion(const CLRegion& region) {
  CLRegion area = region;
  area.Intersect(CLRegion::Create(Frame()));
  if (area.IsNull()) return;
  // With a colour of its own the list paints its background itself, so nothing needs to be erased
  // first.
  InvalRect(area, m_back_color ? CLRegion() : area);
}

bool CCellListPane::HasOwnBackground() { return m_back_color && !m_live_cells_mode; }

// The base class handles the state first; then the cells hear of it, but only where their
// effective state changes. An active list that is disabled, for example, deactivates its cells,
// while an inactive one has nothing new to tell them.
void CCellListPane::StateChanged(LPaneState state) {
  using S = LPaneState;
  LListPane::StateChanged(state);
  BatchScope batch(*this);
  const uint32_t flags = Flags();
  switch (state) {
    case S::kShow:
    case S::kShown:
      if (HasFlags(kVisible | kShown)) SendToCells(S::kShown);
      break;
    case S::kHide:
      if (HasFlags(kShown)) SendToCells(S::kNotShown);
      break;
    case S::kNotShown:
      if (IsVisible()) SendToCells(S::kNotShown);
      break;
    case S::kEnable:
    case S::kActivate:
      if (IsEnabled() && HasFlags(kActive)) {
        SendToCells(S::kActivate);
        Refresh();
      }
      break;
    case S::kDisable:
      if (HasFlags(kActive)) {
        SendToCells(S::kDeactivate);
        Refresh();
      }
      break;
    case S::kDeactivate:
      if (IsEnabled()) {
        SendToCells(S::kDeactivate);
        Refresh();
      }
      break;
    case S::kPlaced:
      SendToCells(S::kPlaced);
      break;
    case S::kBackgroundChanged:
      // A list colour hides what lies behind, so the cells need not know about a change there.
      if (!m_back_color) SendToCells(S::kBackgroundChanged);
      break;
    case S::kFocus:
      if (m_focus.InUse()) m_focus.frame->ChangeState(S::kFocus);
      break;
    case S::kUnfocus:
      DropFocusCell();
      break;
    case S::kClickThrough:
      // Cells count as click-through when either flag is set. If the list was already inside a
      // click-through pane, they know, and turning on its own flag changes nothing for them.
      if ((flags & kInClickThrough) == 0) {
        SendToCells(S::kInClickThrough);
        Refresh();
      }
      break;
    case S::kNoClickThrough:
    case S::kNotInClickThrough:
      if ((flags & (kClickThrough | kInClickThrough)) == 0) {
        SendToCells(S::kNotInClickThrough);
        Refresh();
      }
      break;
    case S::kInClickThrough:
      if ((flags & kClickThrough) == 0) {
        SendToCells(S::kInClickThrough);
        Refresh();
      }
      break;
    case S::kKeyWindow:
    case S::kNotKeyWindow:
      SendToCells(state);
      Refresh();
      break;
    case S::kRelayout:
      Relayout();
      break;
    default:
      break;
  }
}

// Lays out the frames again, reloads none of them, and works out the cell size anew. The records
// are released first, so cells get their frames back as they are drawn, hovered or focused.
void CCellListPane::Relayout() {
  BatchScope batch(*this);
  ForEachRecord([](CellRecord& record) { record.frame->ChangeState(LPaneState::kRelayout); });
  if (m_prototype) m_prototype->ChangeState(LPaneState::kRelayout);
  ReleaseCells();
  PrepareAllCells();
  InvalRegion(CLRegion::Create(Frame()));

  int32_t width = CellWidth();
  int32_t height = CellHeight();
  const int32_t code = CellSizePolicy(width, height);
  // For other codes the width and height are used as CellSizePolicy left them in its two reference
  // arguments.
  if (code >= 0 && code <= 4) {
    CCellFrame* const prototype = PrototypeCell();
    if (!prototype) return;
    const int32_t pref_width = prototype->PrefWidth(0);
    const int32_t pref_height = prototype->PrefHeight(0);
    const int32_t pane_width = SizeOf(Frame().Width());
    const int32_t pane_height = SizeOf(Frame().Height());
    switch (code) {
      case 0:
        // A single column (row) that fills the pane keeps filling it.
        if (!(Columns() == 1 && CellWidth() == pane_width)) width = pref_width;
        if (!(Rows() == 1 && CellHeight() == pane_height)) height = pref_height;
        break;
      case 1:
        width = pane_width;
        height = pref_height;
        break;
      case 2:
        width = pref_width;
        height = pane_height;
        break;
      // Fills the width of the pane and never shrinks the height: in a pane 300 wide, a cell
      // height of 20 and a preferred 24 give 300 by 24, while a height of 30 stays 30.
      case 3:
        width = pane_width;
        height = std::max(CellHeight(), pref_height);
        break;
      default:
        width = std::max(CellWidth(), pref_width);
        height = pane_height;
        break;
    }
  }
  SetCellSize(width, height);
}

void CCellListPane::FrameChanged(const CLRect& old_frame) {
  {
    BatchScope batch(*this);
    // With the corner unchanged the cells stay where they are and only learn that the layout
    // happened; otherwise each frame is moved to its cell.
    if (old_frame.left == Frame().left && old_frame.top == Frame().top) {
      SendToCells(LPaneState::kPlaced);
    } else {
      PlaceRecordFrames();
    }
  }
  LListPane::FrameChanged(old_frame);
}

LPane* CCellListPane::FocusTarget() {
  // Asks LPane directly. If the list cannot take the focus, neither can a cell in it.
  if (!LPane::FocusTarget()) return nullptr;
  if (m_focus.InUse()) {
    if (LPane* const target = m_focus.frame->FocusTarget()) return target;
  }
  return this;
}

// Finds the pane under the point, giving the cell there a real frame so that it can react to the
// mouse. Falls back to the list itself when the cell has no frame or the frame reports no hit.
LPane* CCellListPane::HitTest(CLPoint point) {
  LPane* const own = LPane::HitTest(point);
  if (own != this) return own;
  const CLPoint cell = CellAt(point);
  if (!InGrid(cell)) return this;
  BatchScope batch(*this);
  const LMouseState* const mouse = LMouseState::Instance();
  const LHandler* const capture = mouse ? mouse->Capture() : nullptr;
  const bool capture_in_edit = capture && m_edit.frame && LiesIn(capture, m_edit.frame.get(), this);
  const bool capture_in_focus = capture && m_focus.frame && LiesIn(capture, m_focus.frame.get(), this);
  const bool focus_here = m_focus.Holds(cell);
  // While a pane in the edit or focus cell has captured the mouse, the edit record must stay put:
  // a drag across other cells would otherwise take the frame away from its cell.
  if (!capture_in_edit && !capture_in_focus && !focus_here) MakeEditCell(cell);
  const auto answer = [this, point](CCellFrame& frame) -> LPane* {
    LPane* const hit = frame.HitTest(point);
    return hit ? hit : this;
  };
  if (focus_here) {
    // The mouse is over the focus cell, so the edit cell is no longer needed; its frame stays in
    // m_edit, ready for the next one.
    if (!capture_in_edit) ReleaseRecord(m_edit);
    return answer(*m_focus.frame);
  }
  if (m_edit.Holds(cell)) return answer(*m_edit.frame);
  if (CellRecord* live = FindLive(cell)) return answer(*live->frame);
  // The edit cell is busy with the mouse: a live frame of its own serves
  // this cell.
  std::unique_ptr<CellRecord> spare = TakeSpare();
  LoadCellAt(*spare, cell);
  // Taken before the record is moved into the array. If the load failed, the record is stored as a
  // spare and the list answers for the cell.
  CCellFrame* const frame = spare->InUse() ? spare->frame.get() : nullptr;
  StoreInArray(std::move(spare));
  return frame ? answer(*frame) : this;
}

int32_t CCellListPane::PrefWidth(int32_t hint) {
  // Asking for a size does not create the prototype; without one the base class decides.
  if (!m_prototype) return LListPane::PrefWidth(hint);
  PrepareCell(*m_prototype);
  return m_prototype->PrefWidth(0);
}

int32_t CCellListPane::PrefHeight(int32_t hint) {
  if (!m_prototype) return LListPane::PrefHeight(hint);
  PrepareCell(*m_prototype);
  return m_prototype->PrefHeight(0);
}

void CCellListPane::Draw(LDrawContext& context) {
  // Holds back invalidations that cell frames raise while being loaded and shown, and passes them
  // on once drawing is over.
  BatchScope batch(*this);
  LListPane::Draw(context);
}

void CCellListPane::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  if (InGrid(cell)) {
    CCellFrame* live = nullptr;
    if (m_edit.Holds(cell)) {
      live = m_edit.frame.get();
    } else if (m_focus.Holds(cell)) {
      live = m_focus.frame.get();
    } else if (CellRecord* record = FindLive(cell)) {
      live = record->frame.get();
    }
    if (live && live->HasFlags(kVisible | kShown)) {
      live->Draw(context);
      return;
    }
    if (m_live_cells_mode) {
      MakeEditCell(cell);
      if (m_edit.Holds(cell) && m_edit.frame->HasFlags(kVisible | kShown)) {
        CCellFrame* const frame = m_edit.frame.get();
        // A drawn cell keeps its frame in the array, which frees the edit record for the next
        // cell. The frame pointer is fetched beforehand because storing empties m_edit.
        StoreInArray(m_edit);
        frame->Draw(context);
        return;
      }
      ReleaseRecord(m_edit);
    } else if (CCellFrame* const prototype = PrototypeCell(); prototype && LoadCell(*prototype, cell)) {
      ApplyCellLook(*prototype, cell, IsSelected(cell));
      prototype->SetFrame(cell_rect);
      // Between BeginDrawCache and EndDrawCache the prototype is shown, drawn and hidden again for
      // this one cell. The regions handed back at the end go to InvalRect, where the batch opened
      // in Draw collects them.
      prototype->BeginDrawCache();
      prototype->ChangeState(ActiveState());
      prototype->ChangeState(LPaneState::kShown);
      prototype->Draw(context);
      prototype->ChangeState(LPaneState::kNotShown);
      CLRegion redraw;
      CLRegion erase;
      prototype->EndDrawCache(redraw, erase);
      if (!redraw.IsNull() || !erase.IsNull()) InvalRect(redraw, erase);
      return;
    }
  }
  if (m_back_color) context.FillRect(cell_rect, LColorSpec::ToColor(m_back_color).Get(), 0);
}

void CCellListPane::SelectionChanged(const CLRegion& changed, const CLRegion& /*previous*/) {
  BatchScope batch(*this);
  if (!Selection().IsNull() && m_focus.frame) {
    // A new selection ends editing, unless the focus cell is itself selected and the list keeps
    // such a selection. An empty selection leaves the focus alone, which lets Handle clear the
    // selection just after a cell took the focus.
    const bool keep = m_keep_selection_on_focus && m_focus.InUse() && IsSelected(m_focus.position);
    if (!keep) DropFocusCell();
  }
  ForEachRecord([&](CellRecord& record) {
    if (record.InUse() && changed.Contains(record.position)) {
      ApplyCellLook(*record.frame, record.position, IsSelected(record.position));
    }
  });
}

// Follows rows or columns being inserted (count above 0) or removed (below 0) at the index.
// Records shift with their data, those in a removed band are released, and what remains from the
// index on is loaded again.
void CCellListPane::CellsMoved(int32_t axis, int32_t index, int32_t count) {
  BatchScope batch(*this);
  const bool rows = axis == kRows;
  ForEachRecord([&](CellRecord& record) {
    if (!record.InUse()) return;
    int32_t& coordinate = rows ? record.position.y : record.position.x;
    if (coordinate < index) return;
    const int64_t moved = int64_t{coordinate} + count;
    // Removing three rows at index 2 uses count -3: row 4 becomes 1, which is below 2, so it is
    // gone, while row 5 becomes 2 and stays.
    if (moved < index) {
      // It lay in the removed band.
      record.frame->ChangeState(LPaneState::kUnfocus);
      ReleaseRecord(record);
      return;
    }
    coordinate = Saturate32(moved);
    record.frame->SetFrame(CellRect(record.position));
  });
  // Free records to the front, one kept as a spare; the others in order.
  std::vector<std::unique_ptr<CellRecord>> records = std::move(m_live);
  m_live.clear();
  std::unique_ptr<CellRecord> spare;
  for (std::unique_ptr<CellRecord>& record : records) {
    if (!record->InUse()) {
      if (!spare) spare = std::move(record);
      continue;
    }
    m_live.push_back(std::move(record));
  }
  records.clear();  // the surplus spares go
  std::stable_sort(m_live.begin(), m_live.end(), [](const std::unique_ptr<CellRecord>& a,
                                                    const std::unique_ptr<CellRecord>& b) {
    return Before(a->position, b->position);
  });
  // Back at the front, the one place where TakeSpare looks.
  if (spare) m_live.insert(m_live.begin(), std::move(spare));

  // Everything from the index on shows other data now.
  ForEachRecord([&](CellRecord& record) {
    if (!record.InUse() || (rows ? record.position.y : record.position.x) < index) return;
    if (LoadCell(*record.frame, record.position)) {
      ApplyCellLook(*record.frame, record.position, IsSelected(record.position));
    } else {
      ReleaseRecord(record);
    }
  });
  CLRect band = Frame();
  const CLRect first = CellRect(rows ? CLPoint{0, index} : CLPoint{index, 0});
  if (rows) {
    // When the index is scrolled out above the pane, the band starts at the top of the frame. An
    // index below the visible part gives an empty band, and nothing is redrawn.
    band.top = std::max(band.top, first.top);
  } else {
    band.left = std::max(band.left, first.left);
  }
  if (!band.IsEmpty()) InvalRegion(CLRegion::Create(band));
}

void CCellListPane::PlaceCells() {
  BatchScope batch(*this);
  PlaceRecordFrames();
}

void CCellListPane::CellSizeChanged() {
  BatchScope batch(*this);
  if (m_prototype) m_prototype->SetFrame(CellRect({0, 0}));
  PlaceRecordFrames();
  if (m_live_cells_mode) return;
  CLRegion area = CLRegion::Create(Frame());
  ForEachRecord([&area](CellRecord& record) {
    // Cells with frames were just moved by PlaceRecordFrames, so only the area outside them is
    // invalidated here.
    if (record.InUse()) area.Subtract(record.frame->Frame());
  });
  InvalRegion(area);
}

// ---- What subclasses may change

void CCellListPane::PrepareCell(CCellFrame& /*frame*/) {}

// With null, SelectAndEditCell leaves the focus on the field that FocusCellAt chose.
LPane* CCellListPane::NameField(CCellFrame& /*frame*/) { return nullptr; }

// Called again whenever a cell is loaded or its selection changes, so an override must set the
// look for both the selected and the unselected case; frames are reused between cells.
void CCellListPane::ApplyCellLook(CCellFrame& frame, CLPoint /*position*/, bool selected) {
  ApplyCellBackground(frame, selected);
}

// Code 0 makes Relayout use the preferred size of the prototype, except where a single column or
// row already fills the pane.
int32_t CCellListPane::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) { return 0; }

void CCellListPane::ApplyCellBackground(CCellFrame& frame, bool selected) {
  frame.SetBackground(selected ? LColorSpec::FromIndex(kSelectedColorIndex) : m_back_color);
}
