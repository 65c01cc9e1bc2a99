#include "ui/lists/list_pane.h"

#include <algorithm>

#include "foundation/containers/array.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/input/key_repeat.h"
#include "ui/draw/draw_context.h"

namespace {

CLPoint CellOfCorner(const CLRect& rect) noexcept { return {rect.left, rect.top}; }

// The rectangle spanned by two cells, both included.
CLRegion Span(CLPoint a, CLPoint b) {
  const CLRect rect{std::min(a.x, b.x), std::min(a.y, b.y), SaturatingAdd(std::max(a.x, b.x), 1),
                    SaturatingAdd(std::max(a.y, b.y), 1)};
  return CLRegion::Create(rect);
}

CLRegion OneCell(CLPoint cell) { return Span(cell, cell); }

// The rectangle with its leading edge on `axis` moved on by `offset`
// pixels (the part of the pane from an insertion point on).
CLRect FromOffset(CLRect rect, int32_t axis, int64_t offset) {
  if (axis == LListPane::kRows) {
    rect.top = Saturate32(int64_t{rect.top} + offset);
  } else {
    rect.left = Saturate32(int64_t{rect.left} + offset);
  }
  return rect;
}

CLRegion Clipped(const CLRect& rect, const CLRect& clip) {
  CLRect part = rect;
  part.Intersect(clip);
  return CLRegion::Create(part);
}

}  // namespace

// Selection tracker.

CLRegion LListSelTracker::Click(const CLRegion& selection, CLPoint cell, bool shift, bool command) {
  switch (m_mode) {
    case kModeMultiple: {
      const bool toggle = command || m_toggle_on_plain_click;
      if (toggle) {
        m_toggling = true;
        m_adding = !selection.Contains(cell);
        m_anchor = cell;
      } else if (shift) {
        m_toggling = false;
        m_adding = true;
        AnchorFromBounds(selection, cell);
      } else {
        m_toggling = false;
        m_anchor = cell;
      }
      break;
    }
    case kModeRange:
      if (shift) {
        AnchorFromBounds(selection, cell);
      } else {
        m_anchor = cell;
      }
      break;
    case kModeSingle:
      m_anchor = cell;
      break;
    default:
      break;
  }
  return Extend(selection, cell);
}

CLRegion LListSelTracker::Extend(const CLRegion& selection, CLPoint cell) const {
  switch (m_mode) {
    case kModeSingle:
      return OneCell(cell);
    case kModeRange:
      return Span(m_anchor, cell);
    case kModeMultiple: {
      const CLRegion span = Span(m_anchor, cell);
      if (!m_toggling) return span;
      CLRegion result = selection;
      if (m_adding) {
        result.Union(span);
      } else {
        result.Subtract(span);
      }
      return result;
    }
    default:
      return selection;
  }
}

void LListSelTracker::AnchorFromBounds(const CLRegion& selection, CLPoint cell) noexcept {
  const CLRect bounds = selection.Bounds();
  if (cell.x >= bounds.left && cell.y >= bounds.top) {
    m_anchor = {bounds.left, bounds.top};
  } else {
    m_anchor = {bounds.right - 1, bounds.bottom - 1};
  }
}

// List pane.

LListPane::LListPane(LHandler* owner, LPane* parent, uint32_t selection_mode)
    : LPane(owner, parent), m_tracker(selection_mode) {}

LListPane::~LListPane() = default;

LMessage LListPane::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse) {
    if (in.Is(LMouse_Click)) return MouseDown(*mouse);
    if (in.Is(LMouse_Move)) {
      MouseDrag(*mouse);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Release)) {
      m_scroll_timer.Stop();
      return LMessage::Empty();
    }
  }
  if (in.Origin() == &m_scroll_timer && in.Is(LTimer_Expire)) {
    ScrollTimerExpired();
    return LMessage::Empty();
  }
  return LPane::Handle(in);
}

void LListPane::FillDrawEnv(LDrawEnv& env) {
  LPane::FillDrawEnv(env);
  CLRect visible = Frame();
  visible.Offset(env.origin.x, env.origin.y);
  env.clip.Intersect(CLRegion::Create(visible));
}

void LListPane::FrameChanged(const CLRect& old_frame) {
  if (!ParentPane() || !HasFlags(kVisible | kShown)) return;
  const CLRect& frame = Frame();
  CLRegion area = CLRegion::Create(old_frame);
  if (old_frame.left == frame.left && old_frame.top == frame.top) {
    area.Xor(CLRegion::Create(frame));
  } else {
    area.Union(frame);
  }
  // The ring around (or inside) the frame moves with it.
  if (HasFlags(kRingVisible)) {
    CLRegion erase;
    FocusRing().AddTo(area, erase, old_frame);
    FocusRing().AddTo(area, erase, frame);
  }
  InvalRegion(area);
}

int32_t LListPane::PrefWidth(int32_t /*hint*/) { return m_cell_width; }

int32_t LListPane::PrefHeight(int32_t /*hint*/) { return m_cell_height; }

void LListPane::Draw(LDrawContext& context) {
  const CLRegion frame_area = CLRegion::Create(Frame());
  CLRegion update = context.ApplyOffset();
  update.Intersect(frame_area);
  if (update.IsNull()) return;
  LClipScope clip(context, frame_area);
  const CLRect bounds = update.Bounds();
  const CLPoint first = CellAt({bounds.left, bounds.top});
  const CLRect first_rect = CellRect(first);
  int64_t row = first.y;
  for (int64_t top = first_rect.top; top < bounds.bottom && row <= INT32_MAX; top += m_cell_height, ++row) {
    int64_t column = first.x;
    for (int64_t left = first_rect.left; left < bounds.right && column <= INT32_MAX;
         left += m_cell_width, ++column) {
      const CLPoint cell{static_cast<int32_t>(column), static_cast<int32_t>(row)};
      const CLRect rect = CellRect(cell);
      if (update.IntersectsRect(rect)) DrawCell(context, cell, rect);
    }
  }
}

int32_t LListPane::FullColumns() const noexcept {
  return Saturate32(std::max<int64_t>(Frame().Width(), 0) / m_cell_width);
}

int32_t LListPane::FullRows() const noexcept {
  return Saturate32(std::max<int64_t>(Frame().Height(), 0) / m_cell_height);
}

int32_t LListPane::VisibleColumns() const noexcept {
  return Saturate32((std::max<int64_t>(Frame().Width(), 0) - 1 + m_cell_width) / m_cell_width);
}

int32_t LListPane::VisibleRows() const noexcept {
  return Saturate32((std::max<int64_t>(Frame().Height(), 0) - 1 + m_cell_height) / m_cell_height);
}

int32_t LListPane::MaxScrollColumn() const noexcept { return std::max(m_columns - FullColumns(), 0); }

int32_t LListPane::MaxScrollRow() const noexcept { return std::max(m_rows - FullRows(), 0); }

CLRect LListPane::CellRect(CLPoint cell) const noexcept {
  const CLRect& frame = Frame();
  const int64_t left = frame.left + (int64_t{cell.x} - m_first_column) * m_cell_width;
  const int64_t top = frame.top + (int64_t{cell.y} - m_first_row) * m_cell_height;
  return {Saturate32(left), Saturate32(top), Saturate32(left + m_cell_width), Saturate32(top + m_cell_height)};
}

CLPoint LListPane::CellAt(CLPoint point) const noexcept {
  const CLRect& frame = Frame();
  return {Saturate32((int64_t{point.x} - frame.left) / m_cell_width + m_first_column),
          Saturate32((int64_t{point.y} - frame.top) / m_cell_height + m_first_row)};
}

CLPoint LListPane::NearestGap(CLPoint point) const noexcept {
  const CLRect& frame = Frame();
  return {Saturate32((int64_t{point.x} - frame.left + m_cell_width / 2) / m_cell_width + m_first_column),
          Saturate32((int64_t{point.y} - frame.top + m_cell_height / 2) / m_cell_height + m_first_row)};
}

CLPoint LListPane::ClampToVisible(CLPoint cell) const noexcept {
  const int64_t last_column = int64_t{m_first_column} + VisibleColumns() - 1;
  const int64_t last_row = int64_t{m_first_row} + VisibleRows() - 1;
  return {Saturate32(std::max<int64_t>(std::min<int64_t>(cell.x, last_column), m_first_column)),
          Saturate32(std::max<int64_t>(std::min<int64_t>(cell.y, last_row), m_first_row))};
}

CLPoint LListPane::SelectedCell() const noexcept {
  return IsSingleCell(m_selection) ? CellOfCorner(m_selection.Bounds()) : CLPoint{-1, -1};
}

bool LListPane::IsSingleCell(const CLRegion& region) noexcept {
  const CLRect bounds = region.Bounds();
  return !region.IsNull() && bounds.Width() == 1 && bounds.Height() == 1;
}

void LListPane::SetCellSize(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == m_cell_width && height == m_cell_height) return;
  m_cell_width = width;
  m_cell_height = height;
  CellSizeChanged();
  SendToOwner(LListPane_Change);
}

void LListPane::InsertRows(int32_t index, int32_t count) { InsertCells(kRows, index, count); }

void LListPane::InsertColumns(int32_t index, int32_t count) { InsertCells(kColumns, index, count); }

void LListPane::RemoveRows(int32_t index, int32_t count) { RemoveCells(kRows, index, count); }

void LListPane::RemoveColumns(int32_t index, int32_t count) { RemoveCells(kColumns, index, count); }

void LListPane::InsertCells(int32_t axis, int32_t index, int32_t count) {
  if (count < 1) return;
  index = std::max(index, 0);
  const bool rows = axis == kRows;
  int32_t& size = rows ? m_rows : m_columns;
  const int32_t old_size = size;
  // Inserting past the end also makes the positions up to the index rows
  // (columns) of the grid. The grid never grows past the 32-bit range.
  const int64_t wanted = int64_t{count} + std::max(index - old_size, 0);
  const int32_t added = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX - int64_t{old_size}));
  if (added < 1) return;

  const CLRect before = rows ? CLRect{0, 0, m_columns, index} : CLRect{0, 0, index, m_rows};
  const CLRect after = rows ? CLRect{0, index, m_columns, m_rows} : CLRect{index, 0, m_columns, m_rows};
  CLRegion kept = m_selection;
  kept.Intersect(CLRegion::Create(before));
  CLRegion moved = m_selection;
  moved.Intersect(CLRegion::Create(after));
  moved.Offset(rows ? 0 : count, rows ? count : 0);
  kept.Union(moved);

  size = old_size + added;
  CellsMoved(axis, index, added);
  // Everything from the first new row (column) on shows something else now.
  const int32_t first = rows ? m_first_row : m_first_column;
  const int32_t cell = rows ? m_cell_height : m_cell_width;
  const int64_t offset = std::max<int64_t>(int64_t{std::min(index, old_size)} - first, 0) * cell;
  InvalRegion(Clipped(FromOffset(Frame(), axis, offset), Frame()));
  SetSelection(kept);
  SendToOwner(LListPane_Change);
}

void LListPane::RemoveCells(int32_t axis, int32_t index, int32_t count) {
  const bool rows = axis == kRows;
  int32_t& size = rows ? m_rows : m_columns;
  if (count < 1) return;
  const int32_t start = std::max(index, 0);
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count, size));
  if (start >= end) return;
  const int32_t removed = end - start;

  const CLRect before = rows ? CLRect{0, 0, m_columns, start} : CLRect{0, 0, start, m_rows};
  const CLRect after = rows ? CLRect{0, end, m_columns, m_rows} : CLRect{end, 0, m_columns, m_rows};
  CLRegion kept = m_selection;
  kept.Intersect(CLRegion::Create(before));
  CLRegion moved = m_selection;
  moved.Intersect(CLRegion::Create(after));
  moved.Offset(rows ? 0 : -removed, rows ? -removed : 0);
  kept.Union(moved);

  size -= removed;
  const int32_t first = rows ? m_first_row : m_first_column;
  int32_t new_first = first;
  CLRegion area;
  if (size <= first) {
    // Nothing at or after the first visible row (column) is left: the list
    // scrolls back to the last one, and all it showed is stale.
    new_first = std::max(size, 1) - 1;
    area = CLRegion::Create(Frame());
  } else {
    const int32_t cell = rows ? m_cell_height : m_cell_width;
    const int64_t offset = std::max<int64_t>(int64_t{start} - first, 0) * cell;
    area = Clipped(FromOffset(Frame(), axis, offset), Frame());
  }
  CellsMoved(axis, start, -removed);
  InvalRegion(area);
  SetSelection(kept);
  if (new_first == first) {
    SendToOwner(LListPane_Change);
  } else if (rows) {
    ScrollTo(m_first_column, new_first);
  } else {
    ScrollTo(new_first, m_first_row);
  }
}

void LListPane::ScrollTo(int32_t column, int32_t row) {
  if (column == m_first_column && row == m_first_row) return;
  CLRegion area = Clipped(GridExtent(), Frame());
  m_first_column = column;
  m_first_row = row;
  area.Union(Clipped(GridExtent(), Frame()));
  InvalRegion(area);
  PlaceCells();
  SendToOwner(LListPane_Change);
}

void LListPane::ScrollIntoView(CLPoint cell) {
  const int32_t full_columns = FullColumns();
  const int32_t full_rows = FullRows();
  const bool column_seen = cell.x >= m_first_column && int64_t{cell.x} < int64_t{m_first_column} + full_columns;
  const bool row_seen = cell.y >= m_first_row && int64_t{cell.y} < int64_t{m_first_row} + full_rows;
  if (column_seen && row_seen) return;
  const auto centred = [](int32_t at, int32_t full, int32_t count) {
    const int64_t last = std::max<int64_t>(int64_t{count} - full, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{at} - full / 2, 0, last));
  };
  ScrollTo(centred(cell.x, full_columns, m_columns), centred(cell.y, full_rows, m_rows));
}

void LListPane::ScrollToSelection() {
  if (m_selection.IsNull()) return;
  const CLRect seen{m_first_column, m_first_row, SaturatingAdd(m_first_column, FullColumns()),
                    SaturatingAdd(m_first_row, FullRows())};
  if (m_selection.IntersectsRect(seen)) return;
  ScrollIntoView(CellOfCorner(m_selection.Bounds()));
}

void LListPane::SetSelection(const CLRegion& region) {
  CLRegion selection = region;
  selection.Intersect(GridRegion());
  CLRegion changed = selection;
  changed.Xor(m_selection);
  if (changed.IsNull()) return;
  const CLRegion previous = m_selection;
  m_selection = selection;
  SelectionChanged(changed, previous);
  if (const CLRegion area = VisiblePixels(changed); !area.IsNull()) InvalRegion(area);
  SendToOwner(LListPane_SelChange);
}

void LListPane::ApplySelection(const CLRegion& region) {
  CLRegion selection = region;
  selection.Intersect(GridRegion());
  if (!selection.Equals(m_selection)) SetSelectionV(selection);
}

void LListPane::ClearSelection() { SetSelection(CLRegion()); }

void LListPane::SelectCell(CLPoint cell) { SetSelection(OneCell(cell)); }

void LListPane::AddToSelection(CLPoint cell) {
  CLRegion selection = m_selection;
  selection.Union(OneCell(cell));
  SetSelection(selection);
}

void LListPane::InvalidateSelectedCells() {
  if (const CLRegion area = VisiblePixels(m_selection); !area.IsNull()) InvalRegion(area);
}

void LListPane::SetSelectionV(const CLRegion& region) { SetSelection(region); }

void LListPane::SelectionChanged(const CLRegion& /*changed*/, const CLRegion& /*previous*/) {}

void LListPane::CellsMoved(int32_t /*axis*/, int32_t /*index*/, int32_t /*count*/) {}

bool LListPane::HasOwnBackground() { return true; }

void LListPane::PlaceCells() {}

void LListPane::InvalRegion(const CLRegion& region) { LPane::InvalRect(region, region); }

void LListPane::CellSizeChanged() { InvalRegion(CLRegion::Create(Frame())); }

CLPoint LListPane::AutoScrollDirection(CLPoint point) const noexcept {
  const CLRect& frame = Frame();
  const int32_t dx = point.x < frame.left ? -1 : (point.x >= frame.right ? 1 : 0);
  const int32_t dy = point.y < frame.top ? -1 : (point.y >= frame.bottom ? 1 : 0);
  return ClampScrollDelta({dx, dy});
}

CLPoint LListPane::ClampScrollDelta(CLPoint delta) const noexcept {
  // The largest first cell keeps the view full, or, with a cell wider
  // (higher) than the view, shows the last cell.
  const auto clamp = [](int32_t step, int32_t count, int32_t first, int64_t extent, int32_t cell) -> int32_t {
    if (step == 0) return 0;
    const int64_t last_first =
        cell <= extent ? std::max<int64_t>(count - extent / cell, 0) : std::max(count, 1) - 1;
    int64_t limited = std::min<int64_t>(step, std::max<int64_t>(last_first - first, 0));
    limited = std::max<int64_t>(limited, -int64_t{first});
    return Saturate32(limited);
  };
  return {clamp(delta.x, m_columns, m_first_column, Frame().Width(), m_cell_width),
          clamp(delta.y, m_rows, m_first_row, Frame().Height(), m_cell_height)};
}

CLRegion LListPane::VisiblePixels(const CLRegion& cells) const {
  const CLRect view{m_first_column, m_first_row, SaturatingAdd(m_first_column, VisibleColumns()),
                    SaturatingAdd(m_first_row, VisibleRows())};
  CLRegion visible = cells;
  visible.Intersect(CLRegion::Create(view));
  if (visible.IsNull()) return visible;
  LArray<CLRect> rects;
  if (!visible.GetRects(rects)) return CLRegion::Create(Frame());  // out of memory: all of it
  CLRegion pixels;
  for (const CLRect& rect : rects) {
    const CLRect top_left = CellRect({rect.left, rect.top});
    const CLRect bottom_right = CellRect({rect.right - 1, rect.bottom - 1});
    pixels.Union(CLRect{top_left.left, top_left.top, bottom_right.right, bottom_right.bottom});
  }
  pixels.Intersect(CLRegion::Create(Frame()));
  return pixels;
}

CLRect LListPane::GridExtent() const noexcept {
  const CLRect top_left = CellRect({0, 0});
  const CLRect& frame = Frame();
  const int64_t right = frame.left + (int64_t{m_columns} - m_first_column) * m_cell_width;
  const int64_t bottom = frame.top + (int64_t{m_rows} - m_first_row) * m_cell_height;
  return {top_left.left, top_left.top, Saturate32(right), Saturate32(bottom)};
}

CLRegion LListPane::GridRegion() const { return CLRegion::Create({0, 0, m_columns, m_rows}); }

void LListPane::SendToOwner(LEventId id) { LMessage(id, this, Parent()).Send(); }

LMessage LListPane::MouseDown(const LMouseState& mouse) {
  const LMousePoint where = mouse.Location();
  m_clicked_cell = CellAt(GlobalToLocal({where.x, where.y}));
  const bool shift = (mouse.Flags() & kModifierShift) != 0;
  const bool command = (mouse.Flags() & kModifierCommand) != 0;
  ApplySelection(m_tracker.Click(m_selection, m_clicked_cell, shift, command));
  RequestFocus();
  RequestCapture();
  return LMessage(LListPane_Clicked, this, Parent());
}

void LListPane::MouseDrag(const LMouseState& mouse) {
  const LMousePoint where = mouse.Location();
  const CLPoint point = GlobalToLocal({where.x, where.y});
  const CLPoint step = AutoScrollDirection(point);
  if (step == CLPoint{}) {
    m_scroll_timer.Stop();
  } else if (m_scroll_timer.IsStopped()) {
    ScrollTo(SaturatingAdd(m_first_column, step.x), SaturatingAdd(m_first_row, step.y));
    m_scroll_timer.Start(platform::KeyRepeatDelayMs());
  }
  ExtendTo(point);
}

void LListPane::ScrollTimerExpired() {
  m_scroll_timer.Start(platform::KeyRepeatIntervalMs());
  const LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return;
  const LMousePoint where = mouse->Location();
  const CLPoint point = GlobalToLocal({where.x, where.y});
  const CLPoint step = AutoScrollDirection(point);
  if (step == CLPoint{}) return;
  ScrollTo(SaturatingAdd(m_first_column, step.x), SaturatingAdd(m_first_row, step.y));
  ExtendTo(point);
}

void LListPane::ExtendTo(CLPoint point) {
  ApplySelection(m_tracker.Extend(m_selection, ClampToVisible(CellAt(point))));
}
