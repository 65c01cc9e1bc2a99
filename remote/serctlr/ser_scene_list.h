// The serial controller's scene list: one row per scene of the document,
// each a cell "SERCTLRCELL" with the scene's name, its command text (several
// lines; Return and Tab are typed into it), its hold (0.0 to 3.0 s in steps
// of 0.1) and its link box, and a grip at the left edge. Edits go straight
// to the document; a hold typed in also becomes the application's last hold.
// A click on the grip selects the row; holding it there starts a drag of the
// selected rows, and a click that never became a drag runs the scene (the
// list sends "CPlomSerCtlrScnList_Select" to its owner). The running row carries a
// green bar, 2 pixels high, along its bottom edge.
// Clipboard: each selected row as one 'SCSN' item (the scene chunk) and one
// 'CSOP' item (a cue-sheet operation of the module with the scene's name);
// Paste reads 'SCSN' items 0, 1, 2, ... until one is missing or is no
// scene, and inserts them at the top selected row (at the end without a
// selection). Cut and Delete remove the selected rows.
// The list follows the document's notifications: 0 inserts a row, 1 removes
// one, 2 loads that row again.
// Every edit of a field, cut, delete, paste, drop and new scene is one undo
// step named from "SERCTLRLIST" (0 name, 1 command, 2 hold, 3 link, 4 cut,
// 5 delete, 6 paste, 7 new scene, 8 drop); edits of one row in a row merge
// into one step. The steps hold the rows' scenes, not the list, and find
// their list by a number, so a step of a closed window does nothing.
// Drops take the first 'SCSN' item: with Shift onto a row, that row takes
// the scene's command and hold and keeps its name and link; a row of this
// list dropped at a gap moves there (its own place changes nothing); from
// elsewhere the scene is inserted at the gap.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/controls/std_check.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/text/edit_text.h"

class CSerScnDoc;
struct CSerScene;
class LMenuBar;

QV_EVENT(CPlomSerCtlrScnList_Select);

class CSerCtlrCell final : public CCellFrame {
 public:
  explicit CSerCtlrCell(CCellListPane* list);
  ~CSerCtlrCell() override;

  LEditText& Name() noexcept { return m_name; }
  LEditText& Command() noexcept { return m_command; }
  CNumVol& Hold() noexcept { return m_hold; }
  LStdCheck& Link() noexcept { return m_link; }
  // The right edge of the name column; 0 keeps the layout's own.
  void SetNameRight(int32_t right) noexcept { m_name_right = right; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LEditText m_name;
  LEditText m_command;
  CNumVol m_hold;
  LStdCheck m_link;
  CSeparatorPane m_separator;
  int32_t m_name_right = 0;
};

class CPlomSerCtlrScnList final : public CCellListPane {
 public:
  static constexpr int32_t kGripWidth = 14;  // the strip at a row's left edge that runs the scene
  static constexpr int32_t kRunningBarHeight = 2;

  CPlomSerCtlrScnList(LHandler* owner, LPane* parent, CSerScnDoc& doc);
  ~CPlomSerCtlrScnList() override;

  // The cue-sheet target (the module's name) and kind for 'CSOP' items.
  void SetTarget(std::string_view target, uint32_t kind);
  void SetRunning(int32_t row);
  int32_t Running() const noexcept { return m_running; }
  void SetNameRight(int32_t right);
  int32_t NameRight() const noexcept { return m_name_right; }
  // The top selected row, -1 none.
  int32_t SelectedRow() const;

  // Clipboard commands (also reached through the menus).
  void Copy();
  // The clipboard and drag payload of the selected rows; null without one.
  LHandle<LScrapData> CopyPayload() const;
  // The number of scenes pasted.
  uint32_t Paste();
  void DeleteSelected();
  // A default scene after the selected row, else after the focused cell's
  // row, else at the end; selected, one undo step. Its row, -1 when full.
  int32_t NewScene();
  void ReadyMenus(LMenuBar& bar);

  const CListDragDropHelper& DragHelper() const noexcept { return m_drag; }

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  enum Action : uint32_t { kActName, kActCommand, kActHold, kActLink, kActCut, kActDelete, kActPaste, kActNew, kActDrop };
  // What an undo step holds.
  enum Step : uint32_t { kStepSet = 0, kStepRemoved = 1, kStepInserted = 2, kStepMoved = 3 };

  static void OnDocChange(void* context, uint32_t kind, uint32_t index);
  static void Restore(uint64_t context, CUndoStrm& stream, bool redo);
  static uint32_t RestoreIndex();
  uint64_t StepContext(Step step, uint32_t row) const noexcept;
  LStr ActionName(Action action) const;
  // One step setting `row` from `before` to what it holds now.
  void RecordSet(Action action, uint32_t row, const CSerScene& before, bool merge);
  // One step of rows removed (given before the removal) or inserted (their
  // rows after the insertion), each with its scene.
  void RecordRows(Action action, Step step, const std::vector<std::pair<uint32_t, CSerScene>>& rows);
  std::vector<std::pair<uint32_t, CSerScene>> SelectedScenes() const;
  void RemoveSelected(Action action);
  void FitWidth();
  // True when the mouse is over the grip of a row holding a scene.
  bool OverGrip();
  bool DropScene(std::span<const uint8_t> bytes);
  void TrackDrop(int32_t action);
  bool OnCellEdit(const LMessage& in);

  CSerScnDoc& m_doc;
  LStrListResRef m_actions;
  uint64_t m_id;  // what undo steps find this list by
  int32_t m_last_edit_row = -1;
  std::string m_target;
  uint32_t m_kind = 0;
  int32_t m_running = -1;
  int32_t m_name_right = 0;
  CListDragDropHelper m_drag;
};
