// The operation list of one grid cell of the cue sheet: the operations of
// one cue that name one target, in the cue's firing order, one row each
// showing the command text. It starts with neither cue nor target (-1) until
// its cell is loaded (SetCell).
// Mouse: a click on a row selects it and arms a drag whose payload is that
// operation as a cue-sheet operation item 'CSOP'; a click that never became
// a drag runs that one operation through the document's run-operation notice
// (cue index, the operation's index in the cue), unless the application
// setting 'cseo' is set (it keeps clicks from running anything).
// Drops of 'CSOP' are taken only while the list has a cue and a target and
// the payload names that same target. A row of this list dropped on itself
// or just below itself changes nothing; a move within the cue re-inserts the
// operation at the drop row and removes the old one; any other drop inserts
// a copy at the drop row (after the last operation past the end). A payload
// without a command text is not inserted: the empty-command message shows
// once the drag has finished. Each drop and each delete is one undo entry.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/records/rec.h"
#include "foundation/runtime/timer.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/text_list_pane.h"
#include "ui/panes/pane.h"

class CCueSheetDoc;
class LDrop;
struct LScrapFlavor;

// The drag and clipboard type of a cue-sheet operation, 'CSOP'.
const LScrapFlavor& CueSheetOpFlavor();

inline constexpr char kCueOpListStrings[] = "CSOPLIST";  // 0 the empty-command message
inline constexpr char kOpListStrings[] = "CSTOPLIST";     // undo names: 0 move, 1 copy, 2 delete

// Shows the empty-command message after the current drag is over: the
// message box would otherwise open in the middle of the drop.
class CCsEmptyCmdNotice final : public LHandler {
 public:
  // `pane` owns the notice; the message box opens over its window.
  explicit CCsEmptyCmdNotice(LPane* pane) noexcept : LHandler(pane), m_pane(pane) {}

  // Shows the message on the next turn of the main loop (also while another
  // modal window runs).
  void Post();
  bool IsPending() const noexcept { return m_timer.IsWaiting(); }

  LMessage Handle(const LMessage& in) override;

 private:
  LPane* const m_pane;
  LTimer m_timer{this};
};

class CCsTgtOpList final : public CTextListPane {
 public:
  // `owner` hears what the list passes on; `parent` holds it.
  CCsTgtOpList(LHandler* owner, LPane* parent, CCueSheetDoc& doc);
  ~CCsTgtOpList() override;

  // Points the list at a cue of the current list and a target and loads its
  // rows; -1 for none.
  void SetCell(int32_t cue, int32_t target);
  int32_t Cue() const noexcept { return m_cue; }
  int32_t Target() const noexcept { return m_target; }
  // Loads the rows again from the document.
  void Reload();
  // The index in the cue of the operation at `row`; -1 outside.
  int32_t OperationAt(int32_t row) const noexcept;

  // Deletes the selected operations from the cue (one undo entry).
  void DeleteSelected();

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  void FrameChanged(const CLRect& old_frame) override;
  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override;

  const CListDragDropHelper& DragHelper() const noexcept { return m_drag; }
  const CCsEmptyCmdNotice& EmptyCmdNotice() const noexcept { return m_empty_notice; }

 private:
  LRec* CueRecord() const;
  LHandle<LScrapData> RowPayload(int32_t row) const;
  // The dragged operation when this list takes it; null otherwise.
  LRecPtr AcceptableOperation(const LDrop* drop) const;
  void TrackDrop(int32_t action);
  // Inserts (or moves) the dropped operation; false when refused.
  bool DropOperation(int32_t action);

  CCueSheetDoc& m_doc;
  int32_t m_cue = -1;
  int32_t m_target = -1;
  std::vector<int32_t> m_operations;  // per row, the operation's index in the cue
  // The drag request made here: its cue and operation index until it ends.
  int32_t m_drag_cue = -1;
  int32_t m_drag_operation = -1;
  CListDragDropHelper m_drag;
  CCsEmptyCmdNotice m_empty_notice{this};
};
