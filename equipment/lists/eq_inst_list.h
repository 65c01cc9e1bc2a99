// The instrument strips of an equipment window. CPlomEqList shows one column
// per instrument of the scene set: its number or start address (an address
// editor held to 1 .. 513 - F), its name (while the set's common flag is
// on), and a column of the fixture's control panes showing the instrument's
// current values. CEqInstList is the narrow row above the step area with one
// cell per instrument showing its number or address.
// The values live in a CEqUnitValues (eq_unit_values.h): a user edit goes
// through its gang edit (every selected instrument, absolutely or by the same
// difference, clamped to the control's range; one undo step), every written
// value reaches the effect runner's SetValue and the driver's generated
// frame, and an address edit carries the instrument's values along. The
// driver's slot table is rebuilt from the merge record whenever the
// instruments or the merge modes change (deferred through a timer, the
// table only: the generated levels are the driver's, a playing scene's
// included, and the strips follow them through NewInputFrame), or set to
// "input passes" everywhere in pass-through mode.
// Texts: 'CST#' "EQINSTLIST" (undo names: 0 add, 1 duplicate, 2 delete,
// 3 change a value, 4 copy values). Layouts: "EQUNITCELL", "EQINSTCELL".
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "equipment/lists/eq_scroll_frame.h"
#include "equipment/lists/eq_unit_values.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "platform/panels/color_panel.h"
#include "ui/frames/layout_frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CEqDriver;
class CEqFxRunner;
class CEqProfile;
class CEqScnSet;

inline constexpr char kEqInstListName[] = "EQINSTLIST";
inline constexpr char kEqUnitCellName[] = "EQUNITCELL";
inline constexpr char kEqInstCellName[] = "EQINSTCELL";

// Sent to the parent when the strips' scroll offset may have changed.
QV_EVENT(CPlomEqList_View);
// Sent to the parent when the user changed CEqInstList's selection.
QV_EVENT(CEqInstList_UserSel);

// Undo action names of the strips (indices into "EQINSTLIST").
enum EqInstListAction : uint32_t {
  kEqActAddUnits = 0,
  kEqActDuplicateUnits = 1,
  kEqActDeleteUnits = 2,
  kEqActChangeValue = 3,
  kEqActCopyValues = 4,
};

// One instrument's strip: number (1), address editor (2), name editor (3),
// a separator (4) and the viewport (5) of the control column (the
// profile's control panes placed by its generated layout), scrolled
// vertically by the list's offset. Layout "EQUNITCELL" with the
// variables "nums" (1: the number shows instead of the address) and "names"
// (1: the name editor shows).
class CEqUnitCell final : public CCellFrame {
 public:
  CEqUnitCell(CCellListPane* list, const CEqProfile& profile);
  ~CEqUnitCell() override;

  LTextPane& Number() noexcept { return m_number; }
  CNumVol& Address() noexcept { return m_address; }
  LEditText& Name() noexcept { return m_name; }
  CEqScrollFrame& Viewport() noexcept { return m_viewport; }
  CLayoutFrame& Controls() noexcept { return *m_controls; }
  // The pane of profile control `index` (null for one without a pane).
  LPane* ControlPane(size_t index) const noexcept;
  size_t ControlPaneCount() const noexcept { return m_panes.size(); }
  // The profile control whose pane `handler` is or lies in, or -1.
  int32_t ControlOf(const LHandler* handler) const noexcept;

  void SetShowNumbers(bool numbers) noexcept { m_show_numbers = numbers; }
  void SetShowNames(bool names) noexcept { m_show_names = names; }
  // Compact: no spacing between the controls of the column.
  void SetCompact(bool compact);
  bool Compact() const noexcept { return m_compact; }
  // 0 plain; 1 selected while the list is not focused (an outline); 2
  // selected while it is (the selection background, light number text).
  void SetHighlight(uint8_t state);
  uint8_t Highlight() const noexcept { return m_highlight; }

  void Draw(LDrawContext& context) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  const CEqProfile& m_profile;
  uint8_t m_highlight = 0;
  bool m_compact = false;
  bool m_show_numbers = false;
  bool m_show_names = false;
  LTextPane m_number;
  CNumVol m_address;
  LEditText m_name;
  CSeparatorPane m_separator;
  CEqScrollFrame m_viewport;
  std::unique_ptr<CLayoutFrame> m_controls;
  std::vector<std::unique_ptr<LPane>> m_spacers;  // keep the profile's pane numbers
  std::vector<std::unique_ptr<LPane>> m_panes;
};

class CPlomEqList final : public CCellListPane, public LRowOffsetScroll {
 public:
  // `merge`: the 'EQMS' record (listened to through its root owner). The
  // profile's layout must have been built for a first pane of 1 or more.
  CPlomEqList(LHandler* owner, LPane* parent, CEqDriver& driver, CEqScnSet& set, const CEqProfile& profile,
              CEqFxRunner* runner, LRec& merge);
  ~CPlomEqList() override;

  CEqUnitValues& Values() noexcept { return m_values; }
  CEqScnSet& Set() noexcept { return m_set; }
  const CEqProfile& Profile() const noexcept { return m_profile; }
  // The channel-map entry of profile control `index`, or -1 when it drives
  // no channel.
  int32_t EntryOfControl(size_t index) const noexcept;

  void SetPassThrough(bool on);
  bool PassThrough() const noexcept { return m_pass_through; }
  void SetShowNumbers(bool numbers);
  bool ShowNumbers() const noexcept { return m_show_numbers; }
  // Compact strips (for a window shorter than it prefers): the controls
  // stand without spacing; the columns take the new preferred width.
  // FullHeight: a strip's preferred height with the spacing.
  void SetCompact(bool compact);
  bool Compact() const noexcept { return m_compact; }
  int32_t FullHeight();
  void SetRelative(bool relative) noexcept { m_relative = relative; }
  bool Relative() const noexcept { return m_relative; }
  // The value format: 0 "65535", 1 "100.00", 2 "256.0".
  void SetDisplayMode(uint32_t mode);
  uint32_t DisplayMode() const noexcept { return m_display_mode; }

  // The selected instruments, in column order.
  std::vector<size_t> SelectedUnits() const;

  // Adds n instruments at free addresses (one undo step); they become the
  // selection. Answers how many were added.
  size_t AddUnits(size_t n);
  // Duplicates the selected instruments (one undo step).
  size_t DuplicateUnits();
  // Deletes the selected instruments, last first (one undo step).
  void DeleteUnits();
  // Copies the values of instrument `from` to the rest of the selection.
  void CopyValuesToSelection(size_t from);
  // A user edit of control `control` (channel-map entry) of instrument
  // `unit`: the gang edit of the values.
  void EditValue(size_t control, size_t unit, uint32_t value);
  // Sets control `control` (channel-map entry) of instrument `unit` as a
  // user edit of that strip would (keys, the pad, MIDI): the column scrolls
  // into view and the gang edit applies.
  void SetControl(size_t control, size_t unit, uint32_t value);
  // The same for the first selected instrument; nothing without a selection.
  void SetSelectionControl(size_t control, uint32_t value);
  // The value of a control of an instrument as the strips show it.
  uint32_t ControlValue(size_t control, size_t unit) const { return m_values.Value(unit, control); }
  // Whether the profile has an RGB or a CMY triple of controls.
  bool HasColor() const;
  // Opens the shared colour panel (not modal) on the first selected
  // instrument's colour; each change in the panel sets that colour on every
  // selected instrument. A selection change while it is open reopens it
  // for the new selection.
  void EditColor();
  // The user typed a new start address for instrument `unit`.
  void EditAddress(size_t unit, uint32_t base);

  // The vertical scroll offset of every strip's control column, held to
  // 0 .. max(0, content height - strip height); the wheel moves it.
  void SetScrollOffsetY(int32_t offset);
  int32_t ScrollOffsetY() const noexcept { return m_scroll_y; }
  int32_t MaxScrollOffsetY();
  // The same for the scroll frame's vertical bar (ui/frames/scroll_frame.h):
  // the page is a strip's shown height; a scroll sends "CPlomEqList_View".
  int32_t RowOffset() override { return m_scroll_y; }
  int32_t MaxRowOffset() override { return MaxScrollOffsetY(); }
  int32_t RowOffsetPage() override;
  void ScrollRowOffset(int32_t offset) override;

  // Layout queries for the window's headers, in cell coordinates: the top
  // of the control column, the baseline of profile control `index` (the
  // column's top + the pane's top + its text baseline; -1 without a pane),
  // and the height of the address row.
  int32_t StripTop();
  int32_t ControlBaseline(size_t index);
  int32_t HeaderHeight();
  // The profile control whose pane lies under `point` (list coordinates)
  // and its column; {-1, -1} when none.
  std::pair<int32_t, int32_t> ControlAt(CLPoint point);
  // The profile control whose pane holds the keyboard focus in the focus
  // cell, and that cell's column; {-1, column} when the address or name
  // editor has it, {-1, -1} without a focus cell.
  std::pair<int32_t, int32_t> FocusedControl();

  // The driver's generated frame changed: cells whose footprint changed are
  // refreshed and the list's frame takes it.
  void NewInputFrame(const CDmxFrame& frame);
  // Rebuilds the driver's slot table and pushes slots 1..512.
  void SetUpDriver();
  // Rebuilds the driver's slot table only; the generated levels stay.
  void RebuildSlotTable();

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  void FrameChanged(const CLRect& old_frame) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;

 private:
  // Scrolls the control columns so that control `control`'s pane shows.
  void ShowControl(CEqUnitCell& cell, size_t control);
  static void ColorChanged(void* reference, const platform::PanelColor& color, int event);
  bool ColorEntries(std::array<size_t, 3>& entries, bool& cmy) const;
  static void HeardSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  static void HeardMerge(void* context, LRecChange& change);
  void Written(const CEqUnitValues::Written& written);
  void RefreshUnit(size_t unit);
  std::vector<LStr> ControlNames() const;

  CEqDriver& m_driver;
  CEqScnSet& m_set;
  const CEqProfile& m_profile;
  CEqFxRunner* m_runner;
  LRec& m_merge;
  CRecNotifier* m_merge_owner;
  CEqUnitValues m_values;
  LStrListResRef m_texts;
  LTimer m_setup_timer;
  bool m_pass_through = false;
  bool m_show_numbers = false;
  bool m_compact = false;
  int32_t m_full_height = 0;  // measured while not compact
  bool m_relative = false;
  uint32_t m_display_mode = 0;
  int32_t m_scroll_y = 0;
};

// The instrument number row above the step area.
class CEqInstCell final : public CCellFrame {
 public:
  explicit CEqInstCell(CCellListPane* list);
  ~CEqInstCell() override;

  LTextPane& Text() noexcept { return m_text; }

 private:
  LTextPane m_text;
};

class CEqInstList final : public CCellListPane {
 public:
  CEqInstList(LHandler* owner, LPane* parent, CEqScnSet& set);
  ~CEqInstList() override;

  void SetShowNumbers(bool numbers);
  bool ShowNumbers() const noexcept { return m_show_numbers; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  void SetSelectionV(const CLRegion& region) override;

 private:
  static void HeardSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);

  CEqScnSet& m_set;
  bool m_show_numbers = false;
};
