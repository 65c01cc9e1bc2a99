// The Chaser's step list: one row per step of the chase it shows, the step
// number (index + 1), and a green mark (0, 255, 0) on the sequencer's current
// step. The set's kind-3 notice for the shown chase reloads the rows; other
// notices of that chase's index (removed, inserted before it) show no chase.
// Clipboard: each step travels as an 'FDST' item, a console scene record
// whose level field holds the step frame, so steps and console scenes paste
// into each other. Paste inserts each 'FDST' item's levels as a new step at
// the first selected row (at the end without one); an item that is no scene
// (or whose levels start with a code other than 0) ends the paste there, and
// a short level array reads as zeros. Drags carry the selected steps the
// same way; a drop inserts at the gap, moving the step when it comes from
// this list (copying when the drag only allows copying) and copying it from
// elsewhere; with Shift the dropped frame replaces the step under the
// pointer. Cut, Delete, Paste and drops are undo steps named by "CHSTPLIST"
// (0 cut, 1 delete, 2 paste, 3 drop) holding each step's frame before and
// after; a step moved within the list is a drop step that moves it back. A click that never becomes a drag sends
// "CPlomChaseStepList_Select" to the owner. Delete removes exactly the
// selected steps, the last first; Cut is Copy then Delete.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "sequencing/chaser_win/list_edits.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/text_list_pane.h"

class CChaseSet;
class CUndoStrm;

QV_EVENT(CPlomChaseStepList_Select);

class CPlomChaseStepList final : public CTextListPane, public CChsListEdits {
 public:
  static constexpr int32_t kNoChase = -1;

  // `set` must outlive the list.
  CPlomChaseStepList(LHandler* owner, LPane* parent, CChaseSet& set);
  ~CPlomChaseStepList() override;

  // Shows the steps of chase `chase` (kNoChase or past the end: none).
  void ShowChase(int32_t chase);
  int32_t ShownChase() const noexcept { return m_chase; }
  // The step drawn with the green mark (-1: none); redraws both rows.
  void SetCurrentStep(int32_t step);
  int32_t CurrentStep() const noexcept { return m_current; }

  std::vector<uint32_t> SelectedRows() const;
  int32_t SelectedRow() const;

  // Copy, Cut and DeleteSelected come from CChsListEdits.
  LHandle<LScrapData> CopyPayload() const override;
  // The number of steps pasted.
  uint32_t Paste() override;
  // One 'FDST' item dropped at row `row`: inserted there, or with `replace`
  // copied over that step; `source` (-1: none) is a step of this list the
  // drop moves. False when the bytes hold no scene or the row does not fit.
  bool DropFrame(std::span<const uint8_t> bytes, uint32_t row, bool replace, int32_t source = -1);
  CListDragDropHelper& DragHelper() noexcept { return m_drag; }

  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override;
  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;
  void Draw(LDrawContext& context) override;
  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void SetChanged(void* context, uint32_t kind, uint32_t index);
  void Reload();
  // Undo: each affected step's row and its frame before and after (a u16
  // length and 513 bytes; empty where there is none).
  struct SStepBytes {
    uint32_t row = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
  };
  void Record(uint32_t action, uint64_t step, uint32_t chase, const std::vector<SStepBytes>& steps);
  static void Restore(uint64_t context, CUndoStrm& stream, bool redo);
  static uint32_t RestoreIndex();
  bool HasSelection() const override { return SelectedRow() >= 0; }
  bool CanPaste() const override { return m_chase >= 0; }
  void RemoveSelected(uint32_t action) override;
  // Step `from` of chase `chase` to row `landed`, selected when shown.
  bool MoveStep(uint32_t chase, uint32_t from, uint32_t landed);
  void TrackDrop(int32_t action);

  CChaseSet& m_set;
  const uint64_t m_id;  // this list in undo steps
  int32_t m_chase = kNoChase;
  int32_t m_current = -1;
  CListDragDropHelper m_drag{this, LListPane::kRows, CListDragDropHelper::kShiftTargetsCells};
};
