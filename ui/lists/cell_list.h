// The cell list: a list pane (ui/lists/list_pane.h) whose cells are frames
// (ui/lists/cell_frame.h) made of real panes. A subclass says how to make a
// cell frame (CreateCell) and how to load one with the data of a position
// (LoadCell); the list does the rest.
// Cells are not one frame each. One prototype frame draws every cell that is
// merely shown: for each cell drawn it is loaded, placed on the cell, drawn
// and hidden again. Live frames exist only where the user works: the edit
// cell (the one under the mouse, so its panes receive the mouse), the focus
// cell (whose field holds the keyboard focus) and an array of further live
// cells (cells that were the edit cell and still show their position, and
// spare frames for reuse). In live-cells mode every drawn cell is realised as
// a live frame instead, and the list leaves its background alone.
// A cell record is a position and a frame; it is in use while it has a frame
// and a position inside the grid. Releasing a record hides its frame (state
// code 5) and forgets the position; the frame stays for reuse. Records move
// between the edit record, the focus record and the array only by exchange,
// and a frame goes only with its record.
// Invalidation: a batch scope collects everything the list and its cell
// frames invalidate and applies it once when the outermost scope ends; every
// operation that touches several frames runs in one, and so does drawing.
// Selected cells take standard colour 3 as their background, the others the
// list's background colour (ApplyCellLook).
// Arrow keys move the focus from cell to cell: the focused field's centre is
// aimed at in the neighbouring cell, then further cells in that direction;
// at the grid's edge the key answers an edge code and the focus stays.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/list_pane.h"

class CCellListPane : public LListPane {
 public:
  // What ArrowKey answers.
  static constexpr int32_t kArrowNotHandled = 0;
  static constexpr int32_t kArrowMoved = 1;
  static constexpr int32_t kArrowEdgeLeft = 2;
  static constexpr int32_t kArrowEdgeRight = 3;
  static constexpr int32_t kArrowEdgeUp = 4;
  static constexpr int32_t kArrowEdgeDown = 5;
  // ArrowKey options: when the cell beside the focus takes no focus, a
  // horizontal move first tries the cells above it in its column, a vertical
  // move the cells left of it in its row (a list whose rows end early).
  static constexpr uint32_t kArrowSearchUp = 1;
  static constexpr uint32_t kArrowSearchLeft = 2;

  // One cell as a caller works on it: the frame that serves the position
  // (a live frame, or the prototype, which is not loaded for it), and the
  // offset from that frame's origin to the cell's. Short-lived: any change
  // of the list may move or reuse the frame.
  class CellRef {
   public:
    // The edit or focus frame of the position, else its live frame; else,
    // unless `live_only`, a frame realised for it; else the prototype.
    CellRef(CCellListPane& list, CLPoint position, bool live_only);

    CCellListPane& List() const noexcept { return *m_list; }
    CLPoint Position() const noexcept { return m_position; }
    CCellFrame* Frame() const noexcept { return m_frame; }
    CLPoint Offset() const noexcept { return m_offset; }
    bool IsLive() const noexcept { return m_live; }
    // A rectangle of the frame's coordinates in the list's.
    CLRect ToListRect(const CLRect& rect) const noexcept;
    // Invalidates a rectangle given in the cell's coordinates.
    void Invalidate(const CLRect& rect) const;

   private:
    CCellListPane* m_list;
    CLPoint m_position;
    CCellFrame* m_frame = nullptr;
    CLPoint m_offset;
    bool m_live = false;
  };

  // Opens a batch for its life (see the header comment); scopes nest, the
  // outermost applies what was collected.
  class BatchScope {
   public:
    explicit BatchScope(CCellListPane& list);
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

   private:
    CCellListPane& m_list;
  };

  // No background, no prototype, no live cells. `keep_selection_on_focus`:
  // focusing a field of a selected cell keeps the selection, and the focus
  // cell survives selections that hold it. `live_cells_mode`: every drawn
  // cell is a live frame.
  CCellListPane(LHandler* owner, LPane* parent, uint32_t selection_mode, bool keep_selection_on_focus,
                bool live_cells_mode);
  // Hides the list, then deletes every frame.
  ~CCellListPane() override;

  // Null: the window's background shows through. A colour makes the list
  // paint it behind every cell.
  void SetBackColor(const LHandle<LColorSpec>& color);
  const LHandle<LColorSpec>& BackColor() const noexcept { return m_back_color; }
  bool KeepsSelectionOnFocus() const noexcept { return m_keep_selection_on_focus; }
  bool IsLiveCellsMode() const noexcept { return m_live_cells_mode; }
  // A switch of what the cells show (names instead of numbers, say) that
  // LoadCell and PrepareCell read; 0 at first. SetListDisplayFlag
  // (cell_list_display.h) changes it.
  uint8_t DisplayFlag() const noexcept { return m_display_flag; }

  // The prototype, made on first use (CreateCell, PrepareCell); the cell
  // size then becomes its preferred size and it sits on cell (0, 0).
  CCellFrame* PrototypeCell();
  // The prototype loaded with the position and placed on its cell; null
  // outside the grid or when the load fails. For measuring a row.
  CCellFrame* PrepareCellAt(CLPoint position);
  // A live frame serving the position is loaded again; either way the cell
  // is redrawn (by that frame or the prototype). Outside the grid: ignored.
  void UpdateCell(CLPoint position);
  void UpdateAllCells();
  void RefreshCell(const CellRef& cell);
  // Releases every live record (edit, focus and the array; the focus frame
  // is unfocused first): the cells are loaded again when next needed.
  void ReleaseCells();
  // PrepareCell again for every frame (after the cells' look changed).
  void PrepareAllCells();
  // The live frame that `handler` is, or lies inside, and its position;
  // null when it lies in none.
  CCellFrame* FindCellOf(const LHandler* handler, CLPoint* position = nullptr) const;

  // True, with the position, when a focus cell exists.
  bool GetFocusCell(CLPoint& position) const;
  // Gives the keyboard focus to the first field of the cell.
  void FocusCellAt(CLPoint position);
  // The row a command just made, ready to be named: the cell is selected,
  // scrolled into view, and its name field (NameField; the first field when
  // there is none) takes the keyboard focus with its text selected, so the
  // keys typed next replace it. Selecting alone only gives the row the
  // selection's look; the keys would go elsewhere. Outside the grid: nothing.
  void SelectAndEditCell(CLPoint position);
  // Makes the position the edit cell, scrolled the least to be wholly
  // visible, and focuses its field nearest to `point` (cell coordinates).
  // True when a field took the focus.
  bool ClickCellAt(CLPoint position, CLPoint point);
  // An arrow key from the key state in `in` (see the constants above).
  int32_t ArrowKey(const LMessage& in, uint32_t options);

  // The list's batch of invalidations; prefer BatchScope.
  void BatchBegin();
  void BatchEnd();

  // Overrides of the list pane.
  LMessage Handle(const LMessage& in) override;
  void FillDrawEnv(LDrawEnv& env) override;
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  LPane* FocusTarget() override;
  // The cell under the point becomes the edit cell, so its panes are hit.
  LPane* HitTest(CLPoint point) override;
  // The prototype's preferred size (prepared again first), for every hint.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;
  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  void CellsMoved(int32_t axis, int32_t index, int32_t count) override;
  bool HasOwnBackground() override;
  void PlaceCells() override;
  void InvalRegion(const CLRegion& region) override;
  void CellSizeChanged() override;

  // What a subclass supplies. CreateCell builds a frame with this list as
  // its owner and parent.
  virtual std::unique_ptr<CCellFrame> CreateCell() = 0;
  // True when the frame now shows the position's data.
  virtual bool LoadCell(CCellFrame& frame, CLPoint position) = 0;
  // After creation and after the look changed (state code 23).
  virtual void PrepareCell(CCellFrame& frame);
  virtual void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected);
  // The field of a live cell frame that names its row; null: the first
  // field takes the name.
  virtual LPane* NameField(CCellFrame& frame);
  // May change the cell size it is given; the code says how the size
  // follows the prototype and the pane after a relayout: 0 the prototype's
  // (a single column or row as wide or high as the pane stays so), 1 pane
  // width and prototype height, 2 prototype width and pane height, 3 pane
  // width and at least the prototype height, 4 at least the prototype width
  // and pane height, 5 and more the size as left.
  virtual int32_t CellSizePolicy(int32_t& width, int32_t& height);

  // The frame's background: standard colour 3 when selected, else the
  // list's background colour.
  void ApplyCellBackground(CCellFrame& frame, bool selected);

 private:
  struct CellRecord {
    CLPoint position{-1, -1};
    std::unique_ptr<CCellFrame> frame;

    bool InUse() const noexcept { return frame && position.x >= 0 && position.y >= 0; }
    bool Holds(CLPoint cell) const noexcept { return InUse() && position == cell; }
  };
  struct PendingDraw {
    LDrawEnv env;
    CLRegion redraw;
    CLRegion erase;
  };

  static void Exchange(CellRecord& a, CellRecord& b) noexcept;
  bool InGrid(CLPoint position) const noexcept;
  bool IsSelected(CLPoint position) const noexcept { return Selection().Contains(position); }
  LPaneState ActiveState() const noexcept;
  // Every record with a frame: edit, focus, then the array.
  template <typename Visit>
  void ForEachRecord(Visit&& visit);

  void ReleaseRecord(CellRecord& record);
  // Loads a record's frame for the position (see LoadCell); a failed load
  // leaves the record free with its frame.
  void LoadCellAt(CellRecord& record, CLPoint position);
  // A free record with a frame: a spare from the array, or a new one.
  std::unique_ptr<CellRecord> TakeSpare();
  // The array's record in use at the position, taken out of the array.
  std::unique_ptr<CellRecord> TakeLive(CLPoint position);
  CellRecord* FindLive(CLPoint position);
  // Puts a record into the array: free ones at the front, the others in
  // position order; a record without a frame is dropped.
  void StoreInArray(std::unique_ptr<CellRecord> record);
  void StoreInArray(CellRecord& record);
  void MakeEditCell(CLPoint position);
  void DropFocusCell();
  // The frame whose field has the focus goes to the focus record.
  bool TakeFocusFrom(const LHandler* origin);
  void PlaceRecordFrames();
  void SendToCells(LPaneState state);
  void Refresh();
  void Relayout();
  // The centre of the focused field in the focus cell's coordinates.
  CLPoint FocusedFieldCentre();
  bool TryFocusAt(CLPoint position, CLPoint point);

  LHandle<LColorSpec> m_back_color;
  std::unique_ptr<PendingDraw> m_pending_draw;
  int32_t m_batch_depth = 0;
  std::unique_ptr<CCellFrame> m_prototype;
  CellRecord m_edit;
  CellRecord m_focus;
  std::vector<std::unique_ptr<CellRecord>> m_live;
  const bool m_keep_selection_on_focus;
  const bool m_live_cells_mode;
  uint8_t m_display_flag = 0;

  friend void SetListDisplayFlag(CCellListPane& list, uint8_t flag);
};
