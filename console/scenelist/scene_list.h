// The console's scene list: one row (a CSceneCell) per scene of the
// console's scene set, in list order. Rows edit the scene's number, name,
// five times and link in place; the list copies, cuts, pastes and deletes
// scenes, moves them by dragging, takes scenes dropped from elsewhere, and
// writes the first selected row (-1 for none) into the console state's
// selected-scene field without undo.
// Undo: every edit is undoable under the list (the window's undo queue
// answers up the handler chain), named by the string list "SCNLIST" (0 name,
// 1 number, 2 time, 3 link, 4 cut, 5 delete, 6 paste, 7 drop). Name, number,
// time and link edits of one row merge into one step until another row is
// edited or anything else is recorded; the first edit of a row starts a new
// step.
// Numbers: with the application setting "order by number" an entered number
// moves its scene to its sorted place (walking back over larger numbers,
// else forward over smaller ones; unnumbered scenes are passed over). Time
// edits also become the application's last times (both fades in
// single-fade mode, where the up fade sets the down fade too).
// Clipboard and drags: each selected scene travels as an 'FDST' item (the
// scene record chunk) beside a 'CSOP' cue-sheet operation for this console
// (module name and number from SetCueTarget) whose command is the scene's
// number when numbers are shown and it has one, else its name. Paste reads
// 'FDST' items 0, 1, 2 ... until one is missing or no scene, and inserts
// them in order at the first selected row (at the end without a selection).
// Drops of 'FDST' (its first item): with Shift onto a row, only that scene's
// levels change; a row dragged inside the list moves (renumbered when
// numbers are shown and "number by order" is on); anything else is inserted
// at the gap as a new scene (in single-fade mode with the down fade of its
// up fade and no delays; no link; a number fitting the gap when numbers are
// shown). A row image of the channel list (".dmxlinestate", the row it
// points at) dropped without 'FDST' gives its levels the same way: with
// Shift the levels of the row under the pointer, else a new scene with the
// default times at the gap. What a paste or drop carries may come from
// another program: a scene's short level array reads as zeros past its end,
// and a scene or image whose start code is not 0 is refused, as is an image
// the reader refuses; a refused drop changes nothing and records no undo
// step.
// A click that does not become a drag sends "CPlomSceneList_Select" (origin
// the list) up to the window. A row whose field is left while no row is
// selected and the focus has gone from the list becomes the selected row.
// The list follows the scene set (inserted, removed and moved scenes, edited
// fields), the console state (the scene in the crossfader is highlighted in
// the highlight colour unless the scene mix is on; "use wait time" shows or
// hides the wait column) and the application settings (the highlight colour
// is the display colour while "chrs" is on, else standard colour 1).
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/scenelist/scene_cell.h"
#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_list.h"

class CSceneSet;
class LMenuBar;
class LMenuItem;
struct CConsoleContext;
struct LRecChange;

QV_EVENT(CPlomSceneList_Select);

// The bytes of one 'FDST' item for a scene record.
std::vector<uint8_t> SceneItemBytes(const LRec* scene);
// Reads one 'FDST' item as an owned scene record: null when the bytes hold
// no scene or its levels have a start code other than 0. Levels shorter
// than a frame are padded with zeros.
LRecPtr ReadSceneItem(std::span<const uint8_t> bytes);

class CPlomSceneList final : public CCellListPane {
 public:
  // Undo action names, items of "SCNLIST".
  enum ActionName : uint32_t {
    kActName = 0,
    kActNumber,
    kActTime,
    kActLink,
    kActCut,
    kActDelete,
    kActPaste,
    kActDrop
  };

  // `context` gives the scene set, the console state, the application
  // settings and the last times; it must outlive the list.
  CPlomSceneList(LHandler* owner, LPane* parent, CConsoleContext* context);
  ~CPlomSceneList() override;

  const SSceneViewFlags& Flags() const noexcept { return m_flags; }
  // Each redraws when the value changes.
  void SetMixSlot(uint16_t slot);
  void SetNumbersShown(bool shown);
  void SetSingleFade(bool single);
  void SetWaitAndLink(bool shown);
  // Who the 'CSOP' items name: the console's module name and number.
  void SetCueTarget(std::string_view module_name, int32_t number);

  // The first selected row, -1 for none.
  int32_t SelectedRow() const noexcept;
  // Row n becomes the only selected row, scrolled to keep the selection
  // near where it was on screen.
  void SelectSceneRow(int32_t n);
  // The first selected row, else the row under `point` (list
  // coordinates), else -1.
  int32_t ContextRow(CLPoint point) const noexcept;
  // The highlight colour now in use.
  const LHandle<LColorSpec>& HighlightColor() const noexcept { return m_highlight; }
  // The live scene (the console state's scene in the crossfader).
  int32_t LiveScene() const noexcept { return m_live; }

  // In-place edits of row `row` (what the row's controls report).
  void EnterNumber(uint32_t row, std::string_view text);
  void EditName(uint32_t row, std::string_view text);
  void FixTime(uint32_t row, SceneTime which, float seconds);
  void FixLink(uint32_t row, float value);
  // Colour mark `mark` for the first selected scene (nothing without one or
  // for a negative mark).
  void SetSelectedColor(int32_t mark);

  // The copy payload of the selection ('FDST' and 'CSOP' per scene); null
  // without a selection.
  LHandle<LScrapData> CopyPayload() const;
  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of scenes pasted.
  uint32_t Paste();
  // A recorded scene: the levels of fader group `group` of the console
  // state, with the default times, inserted after the selected row (at the
  // end without one) in one undo step named `action`; the new row is
  // selected. Its index, or -1.
  int32_t CreateScene(uint32_t group, std::string_view action);

  void ReadyMenus(LMenuBar& bar);
  // True when the item was one of the list's commands.
  bool DoCommand(const LMenuItem& item);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  LPane* NameField(CCellFrame& frame) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  void StateChanged(LPaneState state) override;

  CListDragDropHelper& DragHelper() noexcept { return m_drag; }
  // Where an entered number puts scene `row` (a "before" position).
  uint32_t SortedPlace(uint32_t row) const;

 private:
  static void OnScenes(void* context, LRecChange& change);
  static void OnState(void* context, LRecChange& change);
  static void OnSettings(void* context, LRecChange& change);

  LHandler* Undo() noexcept { return this; }
  LStr Action(ActionName name) const { return m_names.GetString(name); }
  bool UseWait() const;
  std::vector<uint32_t> SelectedRows() const;
  void UpdateHighlight();
  void ApplyFlags();
  void RedrawRow(int32_t row);
  bool OnCellMessage(const LMessage& in);
  void TrackDrop(int32_t action);
  bool DropScene(std::span<const uint8_t> bytes);
  bool DropFrame(std::span<const uint8_t> frame);
  void SelectRow(int32_t row);

  CConsoleContext* const m_context;
  CSceneSet& m_scenes;
  LStrListResRef m_names;
  SSceneViewFlags m_flags;
  std::string m_cue_module;
  int32_t m_cue_number = 0;
  int32_t m_live = -1;
  LHandle<LColorSpec> m_highlight;
  // The helper comes first among what the list's children talk to.
  CListDragDropHelper m_drag;
};
