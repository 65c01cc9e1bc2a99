// The Attenuator's curve list: one row per curve of the set (cell
// "ATCRVCELL": the curve number and its name, edited in place).
// Typing in a name renames the curve (consecutive keystrokes on one curve
// are one undo step). The curve editor shows the curve of the row last
// clicked or focused; a double click opens it.
// Clipboard and drags carry each selected curve as one 'ATCV' item (the
// curve chunk). Copy puts every selected curve; Cut copies then deletes;
// Delete removes the selected curves, the last first, as one step; Paste
// inserts every item at the selected row (at the end without one), in
// order, selects them, and stops at the first item that is no curve.
// Drops: without Shift a copy of the first item goes in at the gap (a row
// dragged within the list moves unless the drag only copies; onto itself or
// the gap after it nothing changes); with Shift the curve under the pointer
// takes the dropped points and keeps its name.
// Texts ('CST#' "ATCRVLIST"): undo names 0 cut, 1 delete, 2 paste, 3 drop.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/ticks.h"
#include "levels/attenuator/att_curves.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CAttCurveEditWin;

class CAttCurveCell final : public CCellFrame {
 public:
  explicit CAttCurveCell(CCellListPane* list);
  ~CAttCurveCell() override;

  void Show(const CAttCurve& curve, uint32_t row);

  LTextPane& Number() noexcept { return m_number; }
  LEditText& Name() noexcept { return m_name; }

 private:
  LTextPane m_number;
  LEditText m_name;
  CSeparatorPane m_separator;
};

class CAttCurveList final : public CCellListPane {
 public:
  static constexpr char kTexts[] = "ATCRVLIST";
  enum Text : uint32_t { kTextCut = 0, kTextDelete = 1, kTextPaste = 2, kTextDrop = 3 };

  // `set` must outlive the list. Edits file their undo steps with the list
  // as source: the queue is found up its handler chain (owner, window).
  CAttCurveList(LHandler* owner, LPane* parent, CAttCurveSet& set);
  ~CAttCurveList() override;

  // The curve editor window: opened (made on first use) and brought to the
  // front showing the row's curve; closed (hidden, showing no curve).
  void OpenEditor(int32_t row);
  void CloseEditor();
  bool IsEditorOpen() const noexcept { return m_editor_open; }
  CAttCurveEditWin* Editor() const noexcept { return m_editor.get(); }
  // The editor's content rectangle (the one it will open at while none is made).
  CLRect EditorPlace() const;
  void SetEditorPlace(const CLRect& place);
  // The module window's activation: 7 hides the editor, 6 shows it again
  // when it was open.
  using CCellListPane::StateChanged;
  void StateChanged(uint32_t state);
  void StateChanged(LPaneState state) override;

  // The selected row, else the row whose name has the focus, else -1.
  int32_t SelectedRow() const;
  std::vector<uint32_t> SelectedRows() const;
  // The editor shows row `row`'s curve (none for -1 or past the end).
  void ShowInEditor(int32_t row);
  // A click on row `row` (-1: none): a double click opens the editor on it,
  // a single click shows its curve there.
  void RowClicked(int32_t row);

  LHandle<LScrapData> CopyPayload() const;
  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of curves pasted.
  uint32_t Paste();
  // Curves dropped at `row` (a gap, or with `replace` the row whose points
  // they replace); `source` (-1: none) is a row of this list the drop
  // moves. True when something changed.
  bool DropCurves(std::span<const uint8_t> first_item, uint32_t row, bool replace, int32_t source);
  CListDragDropHelper& DragHelper() noexcept { return m_drag; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  // A new width lays the rows out again, as wide as the list.
  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  static void SetChanged(void* context, uint32_t code, int32_t index);
  void RemoveRows(std::span<const uint32_t> rows, uint32_t text);
  std::optional<LMessage> HandleCellMessage(const LMessage& in);
  void TrackDrop(int32_t action);

  CAttCurveSet& m_set;
  LHandler* const m_undo_parent;
  LStrListResRef m_texts;
  std::unique_ptr<CAttCurveEditWin> m_editor;
  bool m_editor_open = false;
  CLRect m_editor_place;
  LTicks m_last_click;
  int32_t m_last_clicked_row = -1;
  CListDragDropHelper m_drag{this, LListPane::kRows, CListDragDropHelper::kShiftTargetsCells};
};
