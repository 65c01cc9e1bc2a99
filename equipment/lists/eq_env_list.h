// The step grid of an equipment window: for the shown scene and control,
// one column per instrument and one row per step index (as many rows as the
// longest track), each cell editing a step's delay, fade and level; and the
// header list beside it with the step numbers and the field captions.
// Levels show in the display unit (raw, percent, coarse/fine) and are
// entered the same way (eq_list_clips.h for the arithmetic); delay and fade
// are seconds with one decimal. Delay and fade edits use the time gang
// mode and are remembered as the times of new steps; level edits reach the
// selection (relatively when the relative-level flag is on) and are handed
// to the effect runner so the output shows them at once, as is the level
// of every newly selected step. Cells without a step cannot be selected.
// Cut, copy, paste and delete work on the selected steps through the
// ".eqsteppos"/".eqstep" items: paste lands the copied block's top-left
// corner on the selection's (or on (0, 0)), replacing steps or appending
// past a track's end, and selects what it wrote. A green marker shows the
// step each instrument's envelope is at, refreshed when the runner reports
// a change (only the rows that change are redrawn).
// Undo names: string list EQENVLIST (0 add steps, 1 delete, 2 paste).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "equipment/lists/eq_scn_dlist.h"
#include "foundation/runtime/timer.h"
#include "ui/buttons/color_pane.h"
#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CEqFxRunner;
class LMenuBar;
class LMenuItem;

QV_EVENT(CEqEnvList_Steps);

class CEqEnvCell final : public CCellFrame {
 public:
  explicit CEqEnvCell(CCellListPane* list);
  ~CEqEnvCell() override;

  CNumVol& Delay() noexcept { return m_delay; }
  CNumVol& Fade() noexcept { return m_fade; }
  CNumVol& Level() noexcept { return m_level; }
  LColorPane& Marker() noexcept { return m_marker; }
  uint8_t Highlight() const noexcept { return m_highlight; }
  void SetHighlight(uint8_t highlight);

  void Draw(LDrawContext& context) override;

 private:
  uint8_t m_highlight = 0;
  CNumVol m_delay;
  CNumVol m_fade;
  CNumVol m_level;
  CSeparatorPane m_separator;
  LColorPane m_marker;
};

class CEqEnvList final : public CEqScnDList {
 public:
  enum ActionName : uint32_t { kActAddSteps = 0, kActDelete, kActPaste };

  CEqEnvList(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxRunner* runner);
  ~CEqEnvList() override;

  void SetScene(int32_t scene) override;
  void SetControl(int32_t control) override;
  EqLevelUnit LevelUnit() const noexcept { return m_unit; }
  void SetLevelUnit(EqLevelUnit unit);
  bool RelativeLevels() const noexcept { return m_relative_levels; }
  void SetRelativeLevels(bool relative) noexcept { m_relative_levels = relative; }
  // Channels of the shown control's value (1 or 2).
  uint32_t ChannelCount() const;

  // Rebuilds the rows from the tracks; the light form only adds or removes
  // rows at the end. Both tell the parent CEqEnvList_Steps.
  void RefreshSteps();
  void RefreshStepsLight();
  // Where the delay, fade and level fields stand in a cell.
  std::array<int32_t, 3> FieldColumns();
  // Where instrument u's envelope is (-1 none), as last asked of the runner.
  int32_t CurrentStep(size_t unit) const noexcept;
  // Asks the runner and moves the markers that changed; the number of cells
  // redrawn.
  size_t UpdateMarkers();

  // Cell edits, as the cell's fields report them.
  void FixDelay(Cell cell, double seconds);
  void FixFade(Cell cell, double seconds);
  void FixLevel(Cell cell, double entry);

  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of steps pasted.
  size_t Paste();
  // The paste of the two items' bytes, as Paste does with the clipboard's.
  size_t PasteItems(std::span<const uint8_t> positions, std::span<const uint8_t> steps);

  void ReadyMenus(LMenuBar& bar) override;
  bool DoCommand(const LMenuItem& item) override;

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  void StateChanged(LPaneState state) override;

 private:
  static void OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  static void OnRunner(void* context);
  LStr Action(ActionName name) const { return m_names.GetString(name); }
  CEqStep* StepAt(Cell cell) const;
  int32_t LongestTrack() const;
  void PreviewLevel(Cell cell);
  bool OnCellMessage(const LMessage& in);

  CEqFxRunner* const m_runner;
  LStrListResRef m_names;
  LTimer m_timer{this};
  std::vector<int32_t> m_current;  // per instrument: the step its envelope is at
  EqLevelUnit m_unit = EqLevelUnit::kRaw;
  bool m_relative_levels = false;
  bool m_pruning = false;  // while SelectionChanged drops empty cells

 public:
  // The time field of a step holding the keyboard focus: 1 its delay, 2 its
  // fade, 0 when no step's time field has it; `step` receives the cell.
  int32_t FocusedTimeField(Cell& step);
};

// The left edges, in a grid cell, of the delay, fade and level fields.
using EqEnvColumns = std::array<int32_t, 3>;

class CEqEnvHeadCell final : public CCellFrame {
 public:
  CEqEnvHeadCell(CCellListPane* list, const EqEnvColumns& columns);
  ~CEqEnvHeadCell() override;
  LTextPane& Number() noexcept { return m_number; }
  LTextPane& Caption(size_t index) noexcept { return m_captions[index]; }

 protected:
  // The captions' places: "bs0" .. "bs2".
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  const EqEnvColumns& m_columns;
  LTextPane m_number;
  LTextPane m_captions[3];
  CSeparatorPane m_separator;
};

// The step numbers beside the grid: row r shows r + 1.
class CEqEnvHeadList final : public CCellListPane {
 public:
  CEqEnvHeadList(LHandler* owner, LPane* parent);
  ~CEqEnvHeadList() override;

  // Rows removed or inserted at the top to reach n.
  void SetRowCount(int32_t rows);
  // The grid's row height and field columns (CEqEnvList::FieldColumns): the
  // captions line up with the grid's fields.
  void SetGeometry(int32_t row_height, const EqEnvColumns& columns);
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  EqEnvColumns m_columns{};
};
