// The Lookout's field view: the set's blocks as panes placed freely over the
// window, each a name and a grid of channel cells (the Lookout's cells), so
// that channels can be laid out as the rig hangs.
// Placement: a block's centre sits at (round(width x posh), round(height x
// posv)) of the frame (half away from zero); its size is what its layout
// ("FLDVWBLK", kept live: name label 1, grid 2, name field 3; "CELLSH" and
// "CELLSV" set to the grid) gives. The layout's function "CELLS" (width,
// height) sets "CELLSH" and "CELLSV" to the whole cells a proposed size
// holds. Grid cells lay out by "FLDVWCELL" with "vwnam" (names shown) and
// "vwich" (patch active).
// A block shows its name as a label, in edit mode as a field whose changes
// set 'name' (undoable). A block grabbed in edit mode, or one a pane of
// which asks for the focus, comes to the front and is the only one whose
// grid keeps a selection.
// The frame follows the set: a block inserted into 'blks' gets a pane, a
// block about to be removed loses it, any other change refreshes the block
// it lies in (every block for the set itself).
// Editing (edit mode only) in the frame's coordinates: a grab on a corner of
// a block (outside both the column band and the row band of its grid)
// resizes, anywhere else that is no cell moves: the margin, and the name
// field while it is not being edited. A grab on the name field moves the
// block only once the pointer went the drag distance (4 pixels); released
// before, it is a click into the field, which starts editing the name. A move sets posh = (pointer x + centre x at
// the grab - grab x) / width (likewise vertically) on every step. A resize
// proposes, in each direction, the size at the grab + 2 x (|pointer -
// centre| - |grab - centre|); the grid shows as many whole cells as fit and
// the block keeps its centre. Releasing a resize with at least one column
// and one row resizes the record (FvResize); with none the block record is
// deleted from 'blks' (the block collapsed). Every edit is undoable, filed
// under the frame's owner.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "foundation/records/rec.h"
#include "levels/lookout/field_view.h"
#include "ui/draw/picture.h"
#include "ui/frames/frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

struct SLookoutOptions;
class CFvBlock;

class CFvGridList final : public CCellListPane {
 public:
  CFvGridList(CFvBlock* block, LRec* record, const SLookoutOptions* options, CRecNotifier* set);

  // Columns and rows as the record says (or as a resize drag shows).
  void FitGrid(int32_t cols, int32_t rows);
  // Redraws the cells whose channel's level differs from the last frame
  // shown, then keeps the whole frame: a cell given any channel later shows
  // that channel's level at once.
  void Update(const CDmxFrame& frame);
  void Restyle();
  // Edit mode: each cell shows its channel entry; a fixed value v sets the
  // cell to channel v (0 empties it).
  void SetEditMode(bool edit);

  // Channel entries, names and patch inputs typed into the cells (undoable).
  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;

 protected:
  // Cells always take the prototype's preferred size (see the .cpp).
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;

 private:
  LRec* const m_record;
  const SLookoutOptions* const m_options;
  CRecNotifier* const m_set;
  bool m_edit = false;
  CDmxFrame m_shown;  // the last frame shown, every slot
};

// A block's name field: while it is not being edited, a click on it goes
// on to the block (and the view), which may move the block instead.
class CFvNameField final : public LEditText {
 public:
  using LEditText::LEditText;
  // The click of the mouse state's point as the field takes it itself: the
  // field starts editing with the caret there.
  void ClickToEdit();
  LMessage Handle(const LMessage& in) override;

 private:
  bool m_own_click = false;
};

class CFvBlock final : public LFrame {
 public:
  CFvBlock(LPane* view, LRec* record, const SLookoutOptions* options, CRecNotifier* set);
  ~CFvBlock() override;

  LRec* Record() const noexcept { return m_record; }
  CFvGridList& Grid() noexcept { return m_grid; }
  LTextPane& Label() noexcept { return m_label; }
  CFvNameField& NameField() noexcept { return m_name_field; }
  // The block's width (x) and height (y) for a grid of cols x rows.
  CLPoint SizeFor(int32_t cols, int32_t rows);
  // The whole cells a proposed size holds (each within 0..512).
  CLPoint CellsFor(int32_t width, int32_t height);
  // Name, grid and size again from the record; centred on `centre`.
  void Refresh(CLPoint centre);
  // Shows a grid of cols x rows (a resize in progress) around `centre`.
  void ShowGrid(int32_t cols, int32_t rows, CLPoint centre);
  // Edit mode shows the name field in place of the label and fills the
  // block grey, so that its extent (and its corners) can be seen.
  void SetEditMode(bool edit);
  bool IsEditMode() const noexcept { return m_edit; }

  // A typed name sets 'name'; a focus request from a pane inside tells the
  // view that the block was clicked.
  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LRec* const m_record;
  bool m_edit = false;
  int32_t m_cols = 1;
  int32_t m_rows = 1;
  LTextPane m_label;
  CFvGridList m_grid;
  CFvNameField m_name_field;
};

class CFvViewFrame final : public LFrame {
 public:
  // `owner` is also the parent; the set and the options outlive the frame.
  CFvViewFrame(LPane* owner, CRecNotifier* set, const SLookoutOptions* options);
  ~CFvViewFrame() override;

  size_t BlockCount() const noexcept { return m_blocks.size(); }
  // The pane of a block record, or null.
  CFvBlock* BlockOf(const LRec* record) const noexcept;
  // Where a block's centre goes in this frame's coordinates.
  CLPoint CentreOf(const LRec& record) const noexcept;

  void SetEditMode(bool edit);
  bool IsEditMode() const noexcept { return m_edit; }
  // The block drawn last (on top of the others), or null.
  CFvBlock* FrontBlock() const noexcept;
  // Brings a block to the front and clears every other block's selection.
  void BlockClicked(CFvBlock* block);
  // Every block shows the frame; a block made later shows it from the start.
  void Update(const CDmxFrame& frame);
  void RefreshAll();
  // The first block whose grid has a selection, or null.
  CFvBlock* SelectedBlock() const noexcept;
  // A cell command on every selected cell of that block, row by row, in one
  // undo group; false when no block has a selection.
  bool ShiftSelectedCells(FvShift shift);

  // Mouse editing in this frame's coordinates; false when nothing was hit
  // (or not in edit mode).
  bool BeginEdit(CLPoint point);
  void EditTo(CLPoint point);
  void EndEdit();

  // The background picture, drawn scaled to the whole frame under the
  // blocks; null for none.
  void SetPicture(const LHandle<LImage>& picture);
  bool HasPicture() const noexcept { return static_cast<bool>(m_picture); }

  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;
  void Draw(LDrawContext& context) override;

 private:
  static void SetChanged(void* context, LRecChange& change);
  void Follow(const LRecChange& change);
  void AddBlock(LRec* record);
  void Rebuild();

  struct SGrab {
    CFvBlock* block = nullptr;
    bool resize = false;
    CLPoint grab;
    CLPoint centre;
    CLPoint size;
    CLPoint cells;
    bool on_name = false;  // grabbed on the name field
    bool moved = false;    // went the drag distance (a grab on the name field)
  };

  CRecNotifier* const m_set;
  const SLookoutOptions* const m_options;
  std::vector<std::unique_ptr<CFvBlock>> m_blocks;
  bool m_edit = false;
  CDmxFrame m_shown;  // the last frame shown, for blocks made later
  SGrab m_grab;
  LHandle<LImage> m_picture;
};
