// The scene list of an equipment window: one row (a CEqScnCell) per scene of
// the scene set, showing the name (edited in place), the colour mark and
// the loop marker. Rows are selected, renamed, cut, copied, pasted, deleted
// and dragged: within the list (a move), to other equipment scene lists (a
// copy; with Shift only the LFOs of the dropped scenes replace those of the
// rows under the drop) and to the cue sheet.
// Each copied scene travels in one 'EQSN' item (eq_list_clips.h) beside a
// 'CSOP' cue-sheet operation naming it. Paste inserts below the selection
// (at the end without one). Undo names come from the string list EQSCNLIST
// (0 cut, 1 delete, 2 paste, 3 drop); a drop is one undo step. What a paste
// or drop carries is read whole before anything changes: a malformed item
// changes nothing and records nothing.
// The list follows the scene set (inserted, removed and changed scenes).
// It tells its parent CEqScnList_Select when the selection changes by a
// click or drag and when a row's name editor takes the focus.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "ui/buttons/color_pane.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/text/edit_text.h"

class CEqScnSet;
class LMenuBar;
class LMenuItem;

QV_EVENT(CEqScnList_Select);

// One row: highlight 0 plain, 1 selected in an inactive list (a 2-pixel
// ring of standard colour 3), 2 selected in the active list (filled with
// standard colour 3). Layout EQSCNCELL.
class CEqScnCell final : public CCellFrame {
 public:
  explicit CEqScnCell(CCellListPane* list);
  ~CEqScnCell() override;

  LColorPane& Mark() noexcept { return m_mark; }
  LEditText& Name() noexcept { return m_name; }
  LPicturePane& Loop() noexcept { return m_loop; }
  uint8_t Highlight() const noexcept { return m_highlight; }
  void SetHighlight(uint8_t highlight);

  void Draw(LDrawContext& context) override;

 private:
  uint8_t m_highlight = 0;
  LColorPane m_mark;
  LEditText m_name;
  LPicturePane m_loop;
  CSeparatorPane m_separator;
};

class CEqScnList final : public CCellListPane {
 public:
  enum ActionName : uint32_t { kActCut = 0, kActDelete, kActPaste, kActDrop };

  CEqScnList(LHandler* owner, LPane* parent, CEqScnSet& set);
  ~CEqScnList() override;

  // What the window sets with its module name: the cue-sheet target, the
  // module name (also the equipment id of copied scenes) and the cue-sheet
  // operation kind.
  void SetCueTarget(std::string_view target, std::string_view module_name, int32_t kind);
  const std::string& ModuleName() const noexcept { return m_module_name; }

  // The first selected row, -1 for none.
  int32_t SelectedRow() const noexcept;
  std::vector<size_t> SelectedRows() const;
  // Row n alone selected, scrolled so it stands near where the previous
  // selection stood.
  void SelectSceneRow(int32_t n);

  // The copy payload of the selection ('EQSN' and 'CSOP'); null without one.
  LHandle<LScrapData> CopyPayload() const;
  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of scenes pasted.
  size_t Paste();
  // Reads an 'EQSN' item and drops it at row `row`: `mode` 4 replaces LFOs,
  // 2 moves the selection (a drag inside this list), 3 inserts copies. True
  // when the drop did something (a replace always selects its rows).
  bool DropScenes(std::span<const uint8_t> bytes, size_t row, int32_t mode);

  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  void StateChanged(LPaneState state) override;

  CListDragDropHelper& DragHelper() noexcept { return m_drag; }

 private:
  static void OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  LHandler* Undo() noexcept { return this; }
  LStr Action(ActionName name) const { return m_names.GetString(name); }
  bool OnCellMessage(const LMessage& in);
  void TrackDrop(int32_t action);
  void SelectRows(std::span<const size_t> rows);

  CEqScnSet& m_set;
  LStrListResRef m_names;
  std::string m_cue_target;
  std::string m_module_name;
  int32_t m_cue_kind = 0;
  CListDragDropHelper m_drag;
};
