// The list divider: a transparent pane laid over a list pane (with the same
// parent and the same left and top) that lets the user drag a cell boundary
// of the list to choose a new cell width (orientation 0, columns) or height
// (1, rows). A boundary is caught within 2 pixels of the pointer; the leading
// edge of the first column (row) never is. Dropping the boundary makes every
// visible cell up to it share the dragged length evenly; when that gives a
// new size, the divider keeps it and tells its owner
// ("CListDivider_Change"): the owner decides what the size means and reads
// CellWidth / CellHeight. A drag cannot make the cells smaller than the
// list's preferred size.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "ui/panes/pane.h"

class LListPane;

QV_EVENT(CListDivider_Change);  // a drag gave a new cell size; origin the divider

class CListDivider : public LPane {
 public:
  static constexpr int32_t kColumns = 0;
  static constexpr int32_t kRows = 1;
  static constexpr int32_t kCatch = 2;  // pixels either side of a boundary that catch it

  // The parent is also the owner; the list is not owned.
  CListDivider(LPane* parent, LListPane& list);

  void SetOrientation(int32_t orientation) noexcept { m_orientation = orientation == kRows ? kRows : kColumns; }
  int32_t Orientation() const noexcept { return m_orientation; }
  int32_t CellWidth() const noexcept { return m_cell_width; }
  int32_t CellHeight() const noexcept { return m_cell_height; }
  // The dragged boundary's position from the divider's leading edge; -1
  // when idle.
  int32_t DragPos() const noexcept { return m_drag_pos; }

  // The cell whose trailing edge lies under a point (parent coordinates),
  // or -1.
  int32_t BoundaryAt(CLPoint point) const;

  LMessage Handle(const LMessage& in) override;
  // Only on a boundary.
  LPane* HitTest(CLPoint point) override;
  void Draw(LDrawContext& context) override;

 private:
  int32_t Along(CLPoint point) const noexcept { return m_orientation == kRows ? point.y : point.x; }
  int32_t Leading() const noexcept { return m_orientation == kRows ? Frame().top : Frame().left; }
  int32_t FirstVisible() const noexcept;
  CLRect BandRect() const noexcept;
  void InvalBand();

  LListPane& m_list;
  int32_t m_orientation = kColumns;
  int32_t m_drag_pos = -1;
  int32_t m_drag_min = 0;
  int32_t m_boundary = -1;
  int32_t m_click_along = 0;
  int32_t m_cell_width = 0;
  int32_t m_cell_height = 0;
};
