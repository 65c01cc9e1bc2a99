// The console's channel list: one cell (console_cell.h) per channel
// 1..nmch, in one row, or wrapped in single view: columns = max(1, list
// width / cell width), rows = ceil(nmch / columns), channel c at column
// c mod columns, row c / columns. Outside single view a cell shows fader
// group 0 and, while the scene display is on, group 1 beside it; in single
// view every cell shows the shown group.
// Edits go to every selected channel: the same value, or in relative mode
// the same difference (each result clamped to its range). Every edit is one
// undo step; repeated edits of the same channel with the same selection,
// group and both-groups state merge into one (a fader drag is one step).
// A typed percent p gives the level (p x 167117 + 32768) >> 16; a percent
// equal to the one shown changes nothing. In single view with the
// both-groups flag on, a level goes to both groups.
// Drags: a click on a fader section outside its controls drags the group
// out as a new scene ('FDST', default times). A fader section other than
// the drag's own group takes a dropped 'FDST' scene's levels or the pointed
// row of a ".dmxlinestate" item into its group, as one undo step; data that
// does not read as either changes nothing. A selection set ('SELE') dropped
// on the list selects its channels.
// Level changes reach the level banks through the state's change notices
// (the banks take the engine lock), so a change is in the next output frame.
// Meters: UpdateMeters redraws only the cells whose meter level changed.
// What the window calls: OnLayoutChange after it sized the list (and on a
// width change it is run again by the list in single view); UpdateMeters on
// each display tick; SetRelative from its "+"/"=" button; SetValueDisplay;
// SetShownGroup in single view; SetLastUsed with the application's last
// times; ColumnEdges for the side header on "CPlomConsoleList_Layout".
// Messages to the owner: "CPlomConsoleList_Rows" when the row count
// changed, "CPlomConsoleList_Layout" after every layout change.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "console/window/console_cell.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_list.h"

class CDragger;
class LMenu;
struct CConsoleContext;
struct LRecChange;
struct SLastUsedValues;

QV_EVENT(CPlomConsoleList_Rows);
QV_EVENT(CPlomConsoleList_Layout);

// Where the side header puts its titles: the cell height and, for each of
// the 15 header items, the baseline of the part it names in a cell (-1: the
// part does not show).
struct SConsoleColumnEdges {
  static constexpr uint32_t kItems = 15;
  int32_t cell_height = 0;
  std::array<int32_t, kItems> baselines{};
};

// One channel value an edit writes: a level of a group, or the mode.
struct SChannelWrite {
  uint8_t kind = 0;
  uint8_t group = 0;
  uint16_t channel = 0;
  uint8_t old_value = 0;
  uint8_t new_value = 0;
};

// How ModifySelected meets each level.
enum class LevelOperation : uint8_t { kSet = 0, kAdd = 1, kSubtract = 2 };

class CPlomConsoleList final : public CCellListPane {
 public:
  static constexpr uint32_t kChannels = 512;

  // `parent` is also the owner.
  CPlomConsoleList(LPane* parent, CConsoleContext* context);
  ~CPlomConsoleList() override;

  // ---- Grid
  uint32_t ChannelAt(CLPoint position) const noexcept;  // kChannels when none
  CLPoint PositionOf(uint32_t channel) const noexcept;
  // The channel under a point of the list, or -1; `group` gets the group of
  // the fader section hit (-1 for none; the shown group in single view).
  int32_t ChannelAtPoint(CLPoint point, int32_t& group);
  void OnLayoutChange();
  SConsoleColumnEdges ColumnEdges();

  // ---- Selection
  std::vector<uint32_t> SelectedChannels() const;
  void AddChannelToSelection(uint32_t channel);
  // The selection as a set of channels (x the channel, y 0..1), and a set
  // of channels made the selection (channels from the channel count on are
  // left out).
  CLRegion SelectedChannelRegion() const;
  void SelectChannels(const CLRegion& channels);
  // Selects the channels whose level is the same in every scene and sets
  // both groups of each to it, in one undo step; nothing without scenes.
  void SelectConstantChannels();

  // ---- Edits (each one undo step; see the header comment)
  void SetLevel(uint32_t group, uint32_t channel, int32_t value);
  void SetPercent(uint32_t group, uint32_t channel, int32_t percent);
  void SetMode(uint32_t channel, uint8_t mode);
  // Time edit 0..3 (up delay, down delay, up fade, down fade) of the
  // selected scene's own times of the channel.
  void SetSepTime(uint32_t channel, uint32_t edit, float seconds);
  void SetName(uint32_t channel, std::string_view name);
  // The colour mark of every selected channel (the colour menu's item k
  // gives mark k); the menu is offered while channels are selected and the
  // names shown.
  bool CanColor() const;
  void SetSelectedColor(uint8_t mark);
  void ModifySelected(uint32_t group, int32_t value, LevelOperation operation, bool percent);

  // ---- Settings the window hands over
  void SetRelative(bool relative) noexcept { m_relative = relative; }
  bool Relative() const noexcept { return m_relative; }
  // The digital display ("CCslCmd_DigMode"): while it is not 0 every fader
  // section's controls toggle (a click jumps to the other end); a change
  // releases the cells.
  void SetValueDisplay(uint8_t display);
  uint8_t ValueDisplay() const noexcept { return m_toggle ? 1 : 0; }
  void SetShownGroup(uint32_t group);
  uint32_t ShownGroup() const noexcept { return m_shown_group; }
  void SetLastUsed(const SLastUsedValues* last) noexcept { m_last_used = last; }
  // Sets the slider height (vwsh) so that the cells become `height` high.
  void SetFaderHeight(int32_t height);
  // 1 while a level field has the focus, 2 a percent field, else 0.
  int32_t FocusedValueKind();
  // The channel of the focus cell and the group of its focused fader
  // section (the shown group in single view, group 0 while no section has
  // the focus); false without a focus cell.
  bool FocusedChannel(uint32_t& channel, uint32_t& group);

  // ---- Meters: `levels[c]` is channel c's meter level.
  void UpdateMeters(std::span<const uint8_t> levels);
  // Cells drawn since the list was made (each cell drawn once counts one).
  uint64_t CellsDrawn() const noexcept { return m_cells_drawn; }

  // ---- Drags
  // The payload a drag of a group carries: one 'FDST' item.
  LHandle<LScrapData> GroupDragPayload(uint32_t group) const;
  void StartGroupDrag(uint32_t group);
  CDragger* Dragger() const noexcept { return m_dragger.get(); }
  int32_t DragSourceGroup() const noexcept { return m_drag_group; }
  // Writes a dropped item into `group`: true when it was read and applied.
  bool DropScene(uint32_t group, std::span<const uint8_t> bytes);
  bool DropLineState(uint32_t group, std::span<const uint8_t> bytes);
  bool DropSelectionSet(std::span<const uint8_t> bytes);

  // Overrides of the cell list.
  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;
  void Draw(LDrawContext& context) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  // What the last edit was, to merge the next one into its undo step.
  struct LastEdit {
    uint32_t kind = 0;
    uint32_t channel = 0xFFFF;
    uint32_t field = 0;
    uint32_t count = 0;
    bool both = false;
    CLRegion selection;
  };
  struct View;

  View ReadView() const;
  bool SingleView() const;
  bool BothGroups() const;
  uint32_t ChannelCount() const;
  uint32_t GroupOfSection(int32_t section) const noexcept;
  bool IsChannelSelected(uint32_t channel) const;
  // The undo merge mode for an edit, remembering it.
  uint32_t MergeFor(uint32_t kind, uint32_t channel, uint32_t field, uint32_t count);
  // The level writes of `levels` (channel, level) into `group`, and into
  // both groups in single view with the both-groups flag.
  std::vector<SChannelWrite> LevelWrites(uint32_t group, std::span<const std::pair<uint32_t, uint8_t>> levels) const;
  // Applies the writes as one undo step (none when nothing changes).
  void RecordWrites(uint32_t kind, uint32_t channel, uint32_t field, std::span<const SChannelWrite> writes);
  LStr UndoName(uint32_t index) const;
  void WriteFrame(uint32_t group, std::span<const uint8_t> frame);
  void ShowTimes(CConsoleCell& cell, uint32_t channel);
  void Reflow();
  void PopModeMenu(uint32_t channel, CTextSlot& slot);

  LMessage HandleCellMessage(const LMessage& in);
  LMessage HandleDrop(const LMessage& in);
  static void OnStateChange(void* context, LRecChange& change);
  static void OnScenesChange(void* context, LRecChange& change);
  static void OnSettingsChange(void* context, LRecChange& change);

  CConsoleContext* const m_context;
  LStrListResRef m_modes;
  LStrListResRef m_undo_names;
  CPaneDropHelper m_drop{this};
  std::unique_ptr<CDragger> m_dragger;
  int32_t m_drag_group = -1;
  int32_t m_drop_group = -1;
  bool m_drop_selection = false;  // the drag over the list is a selection set
  const SLastUsedValues* m_last_used = nullptr;
  LastEdit m_last;
  bool m_relative = false;
  bool m_toggle = false;
  uint32_t m_shown_group = 0;
  std::array<uint8_t, kChannels> m_monitor{};  // bit k: time edit k shows the remaining time
  std::array<uint8_t, kChannels> m_meters{};
  uint64_t m_cells_drawn = 0;
  // Last: the menu talks to the list while it is made and while it goes.
  std::unique_ptr<LMenu> m_mode_menu;
};
