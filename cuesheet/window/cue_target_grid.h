// The cue sheet's target grid: one column per target of the sheet, one row
// per cue of the current cue list; each cell "CSTCUCELL" holds the operation
// list (cue_op_list.h) of its row's cue and its column's target, set in from
// the column's left edge as the header's texts are, so that no text runs
// under the divider along the cue list.
// The grid follows the document: targets inserted, removed or moved insert,
// remove or move columns; cues of the current list inserted, removed or
// moved do the same to rows; another list becoming current rebuilds every
// row; a cue's operations changing redraw that cue's row.
// Drops of a cue-sheet operation 'CSOP' are accepted only when the
// operation's target is already one of the sheet's targets (a new target
// comes in through the cue list). The cell under the pointer is marked
// (nothing past the last row); a drop appends the operation to that cell's
// cue in one undo entry named by string 0 of "CSTCULIST" (it then shows in
// the column of its own target), effect copy. A payload without a command is
// not inserted: the empty-command message follows once the drag is over.
// A cell whose operations do not all fit shows an up and a down arrow
// ("SLUPBTN", "SLDWBTN") that scroll its list one row; each is enabled only
// while the list can scroll that way.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "cuesheet/window/cue_op_list.h"
#include "foundation/containers/handle.h"
#include "foundation/records/rec.h"
#include "ui/controls/state_button.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"

class CCueSheetDoc;

inline constexpr char kTargetCueCellLayout[] = "CSTCUCELL";
inline constexpr char kTargetGridStrings[] = "CSTCULIST";  // 0 the drop's undo name
inline constexpr char kOpScrollUpPicture[] = "SLUPBTN";
inline constexpr char kOpScrollDownPicture[] = "SLDWBTN";

class CCsTgtCueCell final : public CCellFrame {
 public:
  CCsTgtCueCell(CCellListPane* list, CCueSheetDoc& doc);
  ~CCsTgtCueCell() override;

  CCsTgtOpList& Operations() noexcept { return m_operations; }
  CStateButton& UpArrow() noexcept { return m_up; }
  CStateButton& DownArrow() noexcept { return m_down; }

  // The arrows' pictures (the grid loads them once for all its cells).
  void SetArrowPictures(LImage* up, LImage* down);
  // The arrows show only while the operation list can scroll; the up arrow
  // is enabled while it is not at its top, the down arrow while it is not
  // at its last scroll row.
  void UpdateArrows();
  // Scrolls the operation list by `rows` (held to its scroll range) and
  // asks the focus for it.
  void ScrollOperations(int32_t rows);

  LMessage Handle(const LMessage& in) override;

 private:
  // Set once the arrows exist: the operation list reports changes while the
  // cell is still being built.
  bool m_arrows_ready = false;
  // In layout order (panes 1 to 5).
  CCsTgtOpList m_operations;
  CSeparatorPane m_separator;         // below the row
  CSeparatorPane m_column_separator;  // right of the column
  CStateButton m_up;                  // scrolls the operations one row up
  CStateButton m_down;                // and one row down
};

class CCsTgtCueList final : public CCellListPane {
 public:
  CCsTgtCueList(LHandler* owner, LPane* parent, CCueSheetDoc& doc);
  ~CCsTgtCueList() override;

  CCueSheetDoc& Doc() const noexcept { return m_doc; }
  // The cell size; the columns line up with the target header, the rows
  // with the cue list. 0 keeps the cell layout's own.
  void SetCellExtent(int32_t width, int32_t height);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;

  const CListDropHelper& DropHelper() const noexcept { return m_drop; }
  const CCsEmptyCmdNotice& EmptyCmdNotice() const noexcept { return m_empty_notice; }

 private:
  static void OnDocChange(void* context, LRecChange& change);
  void SyncColumns();
  void SyncRows();
  // The row of a cue record of the current list; -1 for any other record.
  int32_t RowOf(const LRec* cue) const;
  void TrackDrop(const LMessage& in);
  // The target index the dragged operation names; -1 when none or no
  // payload.
  int32_t DraggedTarget(LRecPtr* operation) const;

  CCueSheetDoc& m_doc;
  LHandle<LImage> m_up_picture;
  LHandle<LImage> m_down_picture;
  CListDropHelper m_drop;
  CCsEmptyCmdNotice m_empty_notice{this};
  int32_t m_cell_width = 0;
  int32_t m_cell_height = 0;
};
