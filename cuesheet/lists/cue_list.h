// The cue list: the left column of the cue sheet window, one row ("CSCUECELL")
// per cue of the sheet's current cue list, each row showing the cue's time
// (time mode only), its trigger button titled with its key, its number (only
// while cue numbers are in use) and its name in its colour mark.
// It edits cues (time, number, name, key, colour mark) with undo, fires them
// (a click on a row while edit mode is off; the trigger button hand-triggers,
// a double click presses its key), moves them by drag and carries them on the
// clipboard as 'CSCU' (a record payload of 'CUE ' records). Pasted cues go to
// their time's place; dropped cues go to the drop row (a drag within the list
// moves, from elsewhere copies). A cue-sheet operation 'CSOP' dropped on a row
// is appended to that cue, adding its target to the sheet when new, in one
// undo entry. Payloads from another sheet or program are read whole first:
// one that does not read changes nothing and leaves no undo step.
// In time mode a band 4 pixels high marks the playback position across the
// list, centred on the top edge of the row of the next cue to fire: green
// while no cue is held, red while a cue fired by hand holds the timeline.
// A position change redraws only the rows the band leaves and enters.
// The rows follow the document: insertions, removals and moves of the
// current list; a cue's fields reloading its row; another current sequence
// rebuilding every row; time mode and number use laying the cells out again.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cuesheet/timecode/time_edit.h"
#include "foundation/containers/handle.h"
#include "foundation/records/rec.h"
#include "foundation/runtime/scrap.h"
#include "ui/controls/state_button.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/menus/menu_bar.h"
#include "ui/numeric/num_edit.h"
#include "ui/panes/separator_pane.h"
#include "ui/text/edit_text.h"

class CCueSheetDoc;
class CTrgKeyAsnr;
class LLayoutScript;
class LMenuItem;

inline constexpr char kCueListStrings[] = "CSCUELIST";  // 0 key in use, 1 name, 2 number, 3 time, 6 paste, 8 drop
inline constexpr char kCueCellLayout[] = "CSCUECELL";
inline constexpr uint32_t kCueListTimeUnits = 1000;  // the window's time unit: ms
inline constexpr int32_t kCueBandHeight = 4;         // the position band, centred on a row's top edge

// The scrap type of cue records.
const LScrapFlavor& CueScrapType();

class CCsCueCell final : public CCellFrame {
 public:
  // Selection states.
  static constexpr uint32_t kNotSelected = 0;
  static constexpr uint32_t kSelectedInactive = 1;
  static constexpr uint32_t kSelectedActive = 2;

  explicit CCsCueCell(CCellListPane* list);
  ~CCsCueCell() override;

  // Shows or hides the time and number fields (time mode, numbers in use).
  void Prepare(bool time_mode, bool numbers);
  void Show(const LRec& cue, bool time_mode);
  void SetSelectionState(uint32_t state);
  uint32_t SelectionState() const noexcept { return m_selection; }

  CTimeEdit& Time() noexcept { return m_time; }
  CStateButton& Trigger() noexcept { return m_trigger; }
  LNumEdit& Number() noexcept { return m_number; }
  LEditText& Name() noexcept { return m_name; }

  void Draw(LDrawContext& context) override;

 protected:
  // "tmsy" (time edit shown) and "nums" (number edit shown) for the layout.
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  // In layout order (panes 1 to 5).
  CTimeEdit m_time;
  CStateButton m_trigger;
  LNumEdit m_number;
  LEditText m_name;
  CSeparatorPane m_separator;
  uint32_t m_selection = kNotSelected;
  bool m_time_mode = false;
  bool m_numbers = false;
};

class CCsCueList final : public CCellListPane {
 public:
  // Asks before a key already held by another cue moves to the selected
  // cue; true goes on (the default shows a message dialog with OK/Cancel).
  using ConfirmFn = std::function<bool(std::string_view question)>;
  // The change-time dialog: given the first selected cue's time, the new
  // time, or none on Cancel (the default runs "CHGTMDLG").
  using AskTimeFn = std::function<std::optional<int32_t>(int32_t time_ms)>;

  // `owner` hears what the list does not consume; edits record their undo
  // under `undo_source`. The document outlives the list.
  CCsCueList(LHandler* owner, LPane* parent, CCueSheetDoc& doc, LHandler* undo_source);
  ~CCsCueList() override;

  CCueSheetDoc& Doc() const noexcept { return m_doc; }

  // ---- Selection ------------------------------------------------------------
  // The selected rows, ascending.
  std::vector<uint32_t> SelectedCues() const;
  void SelectCues(uint32_t first, uint32_t count);
  void AddToSelection(uint32_t row);

  // ---- What the window calls --------------------------------------------------
  // A new cue: with a time at its time's place, else after the larger of
  // the selected and the focused row (at the end with neither); selected,
  // scrolled into view, its name edit focused. Its row, or -1.
  int32_t NewCue(std::optional<int32_t> time_ms = std::nullopt);
  // The capture button: the cue whose time edit has the focus takes the
  // time; otherwise a new cue at that time.
  void Capture(int32_t time_ms);
  // Selects cue i and scrolls so that it keeps its place near the top
  // (scroll by jump: first the list scrolls).
  void ShowCue(int32_t cue);
  // The list's next/back keys: hand-trigger the cue after / before the
  // selected one; false when there is none.
  bool TriggerNext();
  bool TriggerBack();
  // Fires / hand-triggers / presses the key of a row (what a click, the
  // trigger button and its double click send).
  void FireRow(uint32_t row);
  void HandTriggerRow(uint32_t row);
  void KeyRow(uint32_t row);

  // Every selected cue's time shifted by new - old of the first selected
  // cue, clamped at 0, in one undo group; the moved cues stay selected.
  void ChangeTimeOfSelection(int32_t new_time_ms);
  // Every selected cue's time moved by `shift_ms`, held to 0 .. one day,
  // in one undo group: earlier shifts visit the earliest cue first, later
  // ones the latest, so no cue passes one still waiting. The moved cues stay
  // selected.
  void ShiftSelection(int64_t shift_ms);
  // Every selected cue's colour mark, one undo group.
  void SetColorMarkOfSelection(uint8_t mark);
  // A key text for the selected cue; another cue holding it is asked about
  // (ConfirmFn) and loses it. False when nothing changed.
  bool AssignKey(std::string_view key_text);
  // The trigger-key assigner shown by the window (null: hidden); while set it
  // follows the selection. "CTrgKeyAsnr_Assign" from it reaches AssignKey.
  void SetKeyAssigner(CTrgKeyAsnr* assigner);

  // Inserts the cues of a 'CSCU' payload at their times' places (one undo
  // group); the number inserted (0: nothing changed).
  uint32_t PasteCues(std::span<const uint8_t> payload);
  // Appends the operations of 'CSOP' payloads to cue `row` in their order
  // (each target added when new), one undo entry; a payload that does not
  // read is passed over. The number appended.
  uint32_t DropOperations(uint32_t row, std::span<const std::span<const uint8_t>> payloads);

  // ---- Position band ---------------------------------------------------------
  // The row the band marks (root field 12), -1 when none is shown (time mode
  // off); whether it is red (a cue is held, root field 10).
  int32_t BandRow() const noexcept { return m_band_row; }
  bool BandIsRed() const noexcept { return m_band_red; }
  // The band's rectangle in the list's coordinates (empty when none).
  CLRect BandRect() const;

  // ---- Menus ------------------------------------------------------------------
  void ReadyMenus(LMenuBar& bar);
  // Change time, colour marks and the edit commands; false for any other
  // command.
  bool DoCommand(const LMenuItem& item);

  // Test and dialog hooks.
  void SetConfirm(ConfirmFn confirm) { m_confirm = std::move(confirm); }
  void SetAskTime(AskTimeFn ask) { m_ask_time = std::move(ask); }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void Draw(LDrawContext& context) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  LMessage Handle(const LMessage& in) override;

 private:
  enum class Field { kTime, kNumber, kName };

  static void OnDocChange(void* context, LRecChange& change);
  static void OnSettingsChange(void* context, LRecChange& change);
  void Reload();
  void UpdateBand();
  CLRect BandRectOf(int32_t row) const;
  void InvalidateBand(int32_t row);
  // The row of a cue record of the current list; -1 for any other record.
  int32_t RowOf(const LRec* cue) const;
  void ShowSelectedKey();
  // Focuses a field of the row with its text selected (no fire on the way).
  void FocusField(int32_t row, Field field);
  void EnterTime(uint32_t row, int64_t time_ms);
  void EnterNumber(uint32_t row, std::string_view text);
  void EditName(uint32_t row, std::string_view text);
  void SelectRecords(const std::vector<LRec*>& cues);
  // Inserts a 'CSCU' payload's cues from row `gap` on; with `move` the
  // selected cues go first. The number inserted.
  uint32_t DropCues(std::span<const uint8_t> payload, int32_t gap, bool move);
  LHandle<LScrapData> CopyPayload() const;
  void TrackOperationDrop(const LMessage& in);
  void TrackCueDrop(int32_t action);
  // The focus went into another row: that row's cue fires.
  void FocusMoved();
  std::optional<LMessage> HandleCellMessage(const LMessage& in);
  bool TimeMode() const noexcept;
  bool NumbersInUse() const noexcept;

  CCueSheetDoc& m_doc;
  LHandler* const m_undo_source;
  CListDragDropHelper m_drag;
  CRecNotifier* m_settings = nullptr;
  CTrgKeyAsnr* m_assigner = nullptr;
  ConfirmFn m_confirm;
  AskTimeFn m_ask_time;
  int32_t m_band_row = -1;
  bool m_band_red = false;
  bool m_focusing = false;          // the list itself moves the focus
  CLPoint m_focus_seen{-1, -1};     // the focus cell last seen
};
