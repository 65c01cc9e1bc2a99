// The list pane: the abstract grid list every list derives from. A grid of
// columns by rows of equal cells, a scroll position (the first visible column
// and row), and a selection held as a region in cell coordinates: cell
// (column, row) is the unit square (column, row, column + 1, row + 1), and a
// cell is passed as a point (x the column, y the row). The list draws nothing
// itself: Draw asks the subclass for every cell the update area touches, data
// or not, and the subclass paints an empty position as background.
// Cell (c, r) lies at left + (c - firstColumn) x cellWidth, top + (r -
// firstRow) x cellHeight of the pane's frame.
// Mouse selection runs through a tracker with a mode: 0 none, 1 single cell,
// 2 rectangles (Shift extends from an anchor), 3 multiple (also Command, or
// any click with toggleOnPlainClick, toggles cells, and the drag that follows
// adds or removes every cell it crosses). A drag beyond the pane scrolls once
// at once, then again after the key-repeat delay and at every key-repeat
// interval (platform/input/key_repeat.h) while the mouse stays outside.
// Every selection change goes through SetSelection, which clips it to the
// grid, does nothing for an equal one, and sends "LListPane_SelChange" after
// the changed visible cells were invalidated. Scrolling, resizing cells and
// inserting or removing rows and columns send "LListPane_Change" (a scroll
// frame keeps its bars in step with it).
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/panes/pane.h"

class LDrawContext;
class LMouseState;

// Sent with the list as origin to its owner.
QV_EVENT(LListPane_Change);     // scroll position, cell size, or row or column count
QV_EVENT(LListPane_SelChange);  // the selection changed
QV_EVENT(LListPane_Clicked);    // replaces a handled mouse-down, after the selection changed

// Turns clicks and drags into selections by the list's selection mode.
class LListSelTracker {
 public:
  static constexpr uint32_t kModeNone = 0;
  static constexpr uint32_t kModeSingle = 1;
  static constexpr uint32_t kModeRange = 2;
  static constexpr uint32_t kModeMultiple = 3;

  explicit LListSelTracker(uint32_t mode) noexcept : m_mode(mode) {}

  // The selection a mouse-down on `cell` makes of `selection`; sets the
  // anchor (and in mode 3 whether the gesture toggles, and which way).
  // In mode 3 a toggling click (Command, or any click with
  // toggleOnPlainClick) wins over Shift. A Shift-click anchors at the
  // selection's top-left when the cell lies at or below and right of it,
  // else at its bottom-right cell.
  CLRegion Click(const CLRegion& selection, CLPoint cell, bool shift, bool command);
  // The selection as the mouse moves on to `cell`. A toggling drag starts
  // from the current selection, so every cell it crossed stays added (or
  // removed).
  CLRegion Extend(const CLRegion& selection, CLPoint cell) const;

  uint32_t Mode() const noexcept { return m_mode; }
  CLPoint Anchor() const noexcept { return m_anchor; }
  // Plain clicks then behave as Command-clicks (mode 3 only).
  void SetToggleOnPlainClick(bool toggle) noexcept { m_toggle_on_plain_click = toggle; }
  bool ToggleOnPlainClick() const noexcept { return m_toggle_on_plain_click; }

 private:
  void AnchorFromBounds(const CLRegion& selection, CLPoint cell) noexcept;

  CLPoint m_anchor;
  const uint32_t m_mode;
  bool m_toggling = false;
  bool m_adding = false;
  bool m_toggle_on_plain_click = false;
};

class LListPane : public LPane {
 public:
  static constexpr int32_t kColumns = 0;  // the axis of CellsMoved
  static constexpr int32_t kRows = 1;

  // An empty grid of 20 x 20 pixel cells scrolled to (0, 0), nothing
  // selected; `selection_mode` is fixed for the list's life.
  LListPane(LHandler* owner, LPane* parent, uint32_t selection_mode);
  ~LListPane() override;

  // Mouse messages from the mouse state (click, drag, release) and the
  // expiry of the auto-scroll timer; everything else goes to LPane.
  LMessage Handle(const LMessage& in) override;
  // LPane's environment, its clip narrowed to the list's frame.
  void FillDrawEnv(LDrawEnv& env) override;
  // Invalidates old XOR new frame when the top-left corner stayed (the cells
  // did not move), old OR new when it moved.
  void FrameChanged(const CLRect& old_frame) override;
  // The cell size, for every hint.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  // Calls DrawCell, row by row and left to right, for every cell that meets
  // the context's clip (the area to draw) inside the frame.
  void Draw(LDrawContext& context) override;

  // Grid and view.
  int32_t Columns() const noexcept { return m_columns; }
  int32_t Rows() const noexcept { return m_rows; }
  int32_t FirstColumn() const noexcept { return m_first_column; }
  int32_t FirstRow() const noexcept { return m_first_row; }
  int32_t CellWidth() const noexcept { return m_cell_width; }
  int32_t CellHeight() const noexcept { return m_cell_height; }
  // The cell under the last mouse-down, (-1, -1) before the first one; it
  // may lie beyond the data.
  CLPoint ClickedCell() const noexcept { return m_clicked_cell; }
  const CLRegion& Selection() const noexcept { return m_selection; }
  LListSelTracker& Tracker() noexcept { return m_tracker; }

  // Cells wholly visible, and cells the view touches.
  int32_t FullColumns() const noexcept;
  int32_t FullRows() const noexcept;
  int32_t VisibleColumns() const noexcept;
  int32_t VisibleRows() const noexcept;
  // The largest first column (row) that still fills the view.
  int32_t MaxScrollColumn() const noexcept;
  int32_t MaxScrollRow() const noexcept;
  CLRect CellRect(CLPoint cell) const noexcept;
  // The cell under a point of the pane's coordinates (any position, also
  // beyond the data).
  CLPoint CellAt(CLPoint point) const noexcept;
  // The cell boundary nearest to the point (insertion marks).
  CLPoint NearestGap(CLPoint point) const noexcept;
  // Each coordinate held to the cells the view touches; the first visible
  // cell wins when the view is empty.
  CLPoint ClampToVisible(CLPoint cell) const noexcept;
  // The one selected cell, or (-1, -1) when none or several are selected.
  CLPoint SelectedCell() const noexcept;
  static bool IsSingleCell(const CLRegion& region) noexcept;

  // Each value below 1 becomes 1; an equal size changes nothing. Otherwise
  // CellSizeChanged, then "LListPane_Change".
  void SetCellSize(int32_t width, int32_t height);
  // Insert: the selection at and after `index` moves on by `count`; an index
  // past the end grows the grid up to index + count. A negative index counts
  // as 0; a count below 1 does nothing.
  void InsertRows(int32_t index, int32_t count);
  void InsertColumns(int32_t index, int32_t count);
  // Remove: the part of [index, index + count) that lies in the grid goes,
  // with its selection; the selection after it moves back. When no row
  // (column) at or after the first visible one is left, the list scrolls to
  // the last one (to 0 when none is left).
  void RemoveRows(int32_t index, int32_t count);
  void RemoveColumns(int32_t index, int32_t count);

  // Makes (column, row) the first visible cell, unclamped; invalidates the
  // grid's extent before and after, then PlaceCells and "LListPane_Change".
  void ScrollTo(int32_t column, int32_t row);
  // Nothing when the cell is wholly visible; otherwise re-centres both axes
  // on it, held to the grid.
  void ScrollIntoView(CLPoint cell);
  // Scrolls the top-left of the selection into view when no selected cell
  // is wholly visible.
  void ScrollToSelection();

  // The one place where the selection changes (see the header comment).
  void SetSelection(const CLRegion& region);
  // Clips to the grid and, when that differs from the selection, hands it to
  // SetSelectionV. Mouse tracking goes this way.
  void ApplySelection(const CLRegion& region);
  void ClearSelection();
  void SelectCell(CLPoint cell);
  void AddToSelection(CLPoint cell);
  // Invalidates the visible selected cells (their look changes with the
  // window's activation).
  void InvalidateSelectedCells();

  // The operations subclasses fill in.
  // Paints one cell; `cell` may lie beyond the data.
  virtual void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) = 0;
  virtual void SetSelectionV(const CLRegion& region);
  // After the selection changed: the cells that changed and the selection
  // before.
  virtual void SelectionChanged(const CLRegion& changed, const CLRegion& previous);
  // After rows (axis kRows) or columns (kColumns) were inserted at `index`
  // (count > 0) or removed from it (count < 0).
  virtual void CellsMoved(int32_t axis, int32_t index, int32_t count);
  virtual bool HasOwnBackground();
  // After every scroll.
  virtual void PlaceCells();
  // The list's way to invalidate: the region is redrawn and erased first.
  virtual void InvalRegion(const CLRegion& region);
  // Invalidates the whole frame.
  virtual void CellSizeChanged();

  // The scroll direction for a mouse at `point` (pane coordinates): -1, 0 or
  // +1 on each axis, held so that the scroll position stays in the grid.
  CLPoint AutoScrollDirection(CLPoint point) const noexcept;
  CLPoint ClampScrollDelta(CLPoint delta) const noexcept;

 private:
  // Rows and columns through one path: the axis picks the coordinate.
  void InsertCells(int32_t axis, int32_t index, int32_t count);
  void RemoveCells(int32_t axis, int32_t index, int32_t count);
  // The region of the visible cells of `cells` (cell coordinates) in pane
  // coordinates, clipped to the frame.
  CLRegion VisiblePixels(const CLRegion& cells) const;
  CLRect GridExtent() const noexcept;
  CLRegion GridRegion() const;
  void SendToOwner(LEventId id);

  LMessage MouseDown(const LMouseState& mouse);
  void MouseDrag(const LMouseState& mouse);
  void ScrollTimerExpired();
  // Extends the selection to the visible cell nearest to the point.
  void ExtendTo(CLPoint point);

  int32_t m_columns = 0;
  int32_t m_rows = 0;
  int32_t m_first_column = 0;
  int32_t m_first_row = 0;
  CLPoint m_clicked_cell{-1, -1};
  int32_t m_cell_width = 20;
  int32_t m_cell_height = 20;
  CLRegion m_selection;
  LListSelTracker m_tracker;
  // Runs while a drag holds the mouse beyond the pane.
  LTimer m_scroll_timer{this};
};
