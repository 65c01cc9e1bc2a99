// The Equipment menu's scene commands: enabling and checking the items when
// the menu bar is about to show, and carrying them out. A new scene from the
// instruments' levels, sorting the scenes by name, the standby copy, marks
// and the loop flag, taking levels into the selected scene, carrying a
// level along the scenes (auto-apply), reversing pan and tilt, zeroing LFO
// depths, steps from the levels, the times of new steps, effects from the
// library, and finding scenes by name. Each scene edit is one undo step of
// the window (names from 'CST#' "EQPCMDTXT").
// A command whose guard fails is disabled; one that finds no selected scene
// or instrument when it runs does nothing; a dialog cancelled changes
// nothing.
// Main thread only.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "console/dialogs/auto_apply_dlg.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/lists/eq_env_list.h"
#include "equipment/lists/eq_fx_frame.h"
#include "equipment/lists/eq_lfo_list.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_model_tables.h"
#include "equipment/window/dialogs/eq_quick_zero_dlg.h"
#include "equipment/window/dialogs/eq_reverse_pt_dlg.h"
#include "equipment/window/dialogs/eq_step_ini_dlg.h"
#include "equipment/window/eq_time_param_win.h"
#include "equipment/window/eq_scene_edits.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/file_ops.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/str_compare.h"
#include "platform/system/beep.h"
#include "ui/draw/color_swatch.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kEqcCommandTextsName[] = "EQPCMDTXT";
// Undo step names of "EQPCMDTXT".
enum : uint32_t {
  kEqcStepNewScene = 0,
  kEqcStepSort = 1,
  kEqcStepStandby = 2,
  kEqcStepTakeLevels = 3,
  kEqcStepTakePanTilt = 4,
  kEqcStepAutoApply = 5,
  kEqcStepReverse = 6,
  kEqcStepZeroLfos = 7,
  kEqcStepAddSteps = 8,
  kEqcStepCopyTime = 9,
};
// The title of Add Steps while it duplicates the grid's selected steps.
constexpr uint32_t kEqcDuplicateStepsTitle = 10;

constexpr char kEqcSceneUtilitiesCommand[] = "CEqpCmd_ScnUty";
constexpr char kEqcFindCommand[] = "CEqpCmd_ScnSearch";
constexpr char kEqcStepSettingsCommand[] = "CEqpCmd_StepIni";
constexpr char kEqcSortCommand[] = "CEqpCmd_ScnSort";
constexpr char kEqcAddStepsCommand[] = "CEqpCmd_AddPrmStp";
constexpr char kEqcCopyTimeCommand[] = "CEqpCmd_TmPrm";
// The step grid's undo step names; the first names a duplication of steps.
constexpr char kEqcStepListTextsName[] = "EQENVLIST";
constexpr uint32_t kEqcStepDuplicate = 0;
constexpr char kEqcQuickLfoCommand[] = "CEqpCmd_QkLfo";
constexpr char kEqcReverseCommand[] = "CEqpCmd_RevPanTlt";
constexpr char kEqcStandbyCommand[] = "CEqpCmd_StbyScn";
constexpr char kEqcTakeAllCommand[] = "CEqpCmd_MdfAllPrm";
constexpr char kEqcTakePanTiltCommand[] = "CEqpCmd_MdfPanTlt";
constexpr char kEqcApplyCommand[] = "CEqpCmd_ScnApp";
constexpr char kEqcMarkCommand[] = "CEqpCmd_ScnMark";
// The index in this table is the mark's value, with 0 for no mark. ReadyCommandMenus uses it to
// enable and check the items, and DoCommandMenuItem to turn a chosen item back into a mark, so the
// order must match the values CEqScene stores.
constexpr std::array<std::string_view, CEqScene::kMaxMark + 1> kEqcMarkCommands{
    "CEqpCmd_MkNone", "CEqpCmd_MkRed", "CEqpCmd_MkGreen", "CEqpCmd_MkBlue", "CEqpCmd_MkYellow", "CEqpCmd_MkGray"};
constexpr int32_t kEqcMarkSwatchSize = 12;
constexpr char kEqcLoopCommand[] = "CEqpCmd_ScnLoop";
constexpr char kEqcQuickZeroCommand[] = "CEqpCmd_QkZero";
constexpr char kEqcAddEffectCommand[] = "CEqpCmd_AddFx";
constexpr char kEqcEffectsMenuName[] = "EQFX";

int EqcCollateNames(const LStr& a, const LStr& b) {
  // Both views are copied into std::string because TextCompare takes C strings and a view carries
  // no promise of a terminating zero.
  return TextCompare(std::string(a.View()).c_str(), std::string(b.View()).c_str());
}

// The effect names of the library folder and its sub-folders, in folder order.
void EqcCollectEffectNames(const LFolderNode& node, std::vector<LStr>& names) {
  // Depth first: a sub-folder's names land where the folder stands among its siblings. Names
  // starting with a dot are skipped for files, while a folder is entered whatever its name.
  for (const auto& child : node.children) {
    if (child->IsFolder()) {
      EqcCollectEffectNames(*child, names);
    } else if (!child->name.View().starts_with('.')) {
      names.push_back(child->name);
    }
  }
}

// Undo step `index` of "EQPCMDTXT", the list opened on first use.
LStr EqcStepName(LStrListResRef& texts, uint32_t index) {
  if (texts.IsEmpty()) texts.Open(LResKey(kEqcCommandTextsName), nullptr, kResTypeStrings);
  return texts.GetString(index);
}

}  // namespace

uint16_t CEquipmentWin::EntryLevel(size_t unit, size_t entry) {
  // The clamp must come before the narrowing: a value of 70000 gives 65535, where a bare cast
  // would wrap round to 4464.
  return static_cast<uint16_t>(std::min<uint32_t>(m_list.Values().Value(unit, entry), 65535));
}

// Finds which instrument and which channel map entry the keyboard focus is on, by going from the
// list's focus cell to the field inside it and from that field's control to its entry. The two
// outputs are written only on success, so a caller must not read them after false.
bool CEquipmentWin::FocusedControl(size_t& unit, size_t& entry) {
  CLPoint focus;
  if (!m_list.GetFocusCell(focus) || focus.x < 0 || static_cast<size_t>(focus.x) >= m_set.InstrumentCount())
    return false;
  const CCellListPane::CellRef ref(m_list, focus, true);
  // The cell may hold another kind of frame or none; both end up as null here and count as no
  // focused control.
  auto* cell = dynamic_cast<CEqUnitCell*>(ref.Frame());
  if (!cell) return false;
  // The field the cell's focus chain ends in.
  LPane* focused = cell;
  while (auto* frame = dynamic_cast<LFrame*>(focused)) {
    if (!frame->FocusedChild()) break;
    focused = frame->FocusedChild();
  }
  // If the walk never left the cell, no field has the focus and there is no control to look up. A
  // negative control must not reach EntryOfControl, whose argument is unsigned.
  const int32_t control = focused == cell ? -1 : cell->ControlOf(focused);
  const int32_t found = control < 0 ? -1 : m_list.EntryOfControl(static_cast<size_t>(control));
  if (found < 0) return false;
  unit = static_cast<size_t>(focus.x);
  entry = static_cast<size_t>(found);
  return true;
}

// Pan comes before tilt, and one that the profile or the list lacks is left out. Callers therefore
// test for a size of 2 before they read index 0 as pan and index 1 as tilt.
std::vector<size_t> CEquipmentWin::PanTiltEntries() const {
  std::vector<size_t> entries;
  for (const int32_t control : {m_profile.FindPan(), m_profile.FindTilt()}) {
    const int32_t entry = control < 0 ? -1 : m_list.EntryOfControl(static_cast<size_t>(control));
    if (entry >= 0) entries.push_back(static_cast<size_t>(entry));
  }
  return entries;
}

// Runs before the menu bar shows. The effects menu is filled before any command is enabled, so
// freshly made effect items are there when their shared command is enabled. The guards below
// mirror those in the command methods, so a change to one side needs the same change on the other.
void CEquipmentWin::ReadyCommandMenus(LMenuBar& bar) {
  ReadyInstrumentMenus(bar);
  FillEffectsMenu(bar);
  // Each mark item shows its colour (no mark shows none).
  bar.ForEachItem([](LMenuItem& item) {
    for (uint32_t mark = 1; mark < kEqcMarkCommands.size(); ++mark) {
      // An item that already has an image is passed over, so its swatch is made once and not again
      // at each opening of the menu.
      if (!item.HasCommand(kEqcMarkCommands[mark]) || item.Image()) continue;
      const uint32_t rgb = EqMarkColor(mark);
      LHandle<LImage> swatch;
      // The colour is packed as red, green and blue from the high byte down: 0x336699 splits into
      // 0x33, 0x66 and 0x99. The shifts bind tighter than the masks, so no brackets are needed.
      item.SetImage(MakeColorSwatch(swatch, kEqcMarkSwatchSize, kEqcMarkSwatchSize,
                                    LRGB::Make(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF)));
    }
  });
  // Everything below acts on scenes; outside scene mode those commands are not enabled here.
  if (!m_scene_mode) return;
  const bool instruments = m_set.InstrumentCount() > 0;
  const int32_t scene = m_scene_list.SelectedRow();
  const bool selected_units = !m_list.SelectedUnits().empty();
  const bool pan_tilt = m_profile.FindPan() >= 0 && m_profile.FindTilt() >= 0;
  for (const char* command : {kEqcSceneUtilitiesCommand, kEqcFindCommand, kEqcStepSettingsCommand})
    bar.EnableCommand(command);
  // Effects are added in the effects view, after the effect list's selection.
  if (m_lfo_edit == 2) bar.EnableCommand(kEqcAddEffectCommand);
  if (m_set.SceneCount() >= 2) bar.EnableCommand(kEqcSortCommand);
  if (instruments) {
    bar.EnableCommand(kEqcQuickLfoCommand);
    bar.EnableCommand(kEqcQuickZeroCommand);
    if (pan_tilt) bar.EnableCommand(kEqcReverseCommand);
  }
  size_t unit = 0;
  size_t entry = 0;
  if (scene >= 0 && instruments) {
    // Having a dimmer in the profile is not enough: it must also map to an entry, because
    // MakeStandbyCopy passes that entry on to the model.
    if (m_profile.FindDimmer() >= 0 && m_list.EntryOfControl(static_cast<size_t>(m_profile.FindDimmer())) >= 0)
      bar.EnableCommand(kEqcStandbyCommand);
    if (FocusedControl(unit, entry)) bar.EnableCommand(kEqcApplyCommand);
    bar.EnableCommand(kEqcMarkCommand);
    for (const std::string_view mark : kEqcMarkCommands) bar.EnableCommand(mark);
    const CEqScene* shown = m_set.Scene(static_cast<size_t>(scene));
    // The cap keeps the index inside the table, which has kMaxMark + 1 names, even if the scene
    // holds a larger mark.
    bar.CheckCommand(kEqcMarkCommands[std::min<uint32_t>(shown->Mark(), CEqScene::kMaxMark)]);
    bar.EnableCommand(kEqcLoopCommand);
    if (shown->Loop()) bar.CheckCommand(kEqcLoopCommand);
  }
  // Steps selected in the focused grid are duplicated (an item enabled once keeps its title).
  if (m_lfo_edit == 0 && FocusedEditList() == &m_env_list && !m_env_list.SelectedCells().empty())
    bar.EnableCommand(kEqcAddStepsCommand, EqcStepName(m_cmd_texts, kEqcDuplicateStepsTitle).View());
  // These commands write into the selected scene for the selected instruments, so both must exist.
  // The entry and source filled in here serve just as tests; the commands work them out afresh
  // when they run.
  if (scene >= 0 && selected_units) {
    bar.EnableCommand(kEqcTakeAllCommand);
    if (pan_tilt) bar.EnableCommand(kEqcTakePanTiltCommand);
    if (m_lfo_edit == 0 && StepControl(entry)) bar.EnableCommand(kEqcAddStepsCommand);
    SEqTimeSource source;
    if (FocusedTimeSource(source)) bar.EnableCommand(kEqcCopyTimeCommand);
  }
}

// True means the item was recognised, even if its guard then kept it from doing anything; false
// leaves the item to the caller. The instrument commands get the first chance, and outside scene
// mode nothing but those and the effect command is claimed.
bool CEquipmentWin::DoCommandMenuItem(const LMenuItem& item) {
  if (DoInstrumentMenuItem(item)) return true;
  if (item.HasCommand(kEqcAddEffectCommand)) {
    // The item's title is the effect's name in the library. An item that opens a submenu carries
    // no such name, so it is claimed without adding anything.
    if (m_scene_mode && m_lfo_edit == 2 && !item.Submenu()) AddLibraryEffect(item.Title().View());
    return true;
  }
  if (!m_scene_mode) return false;
  const int32_t scene = m_scene_list.SelectedRow();
  if (item.HasCommand(kEqcFindCommand)) return ShowFindWindow(), true;
  if (item.HasCommand(kEqcSortCommand)) return SortScenes(), true;
  if (item.HasCommand(kEqcStandbyCommand)) return MakeStandbyCopy(), true;
  if (item.HasCommand(kEqcTakeAllCommand)) return TakeLevelsIntoScene(false), true;
  if (item.HasCommand(kEqcTakePanTiltCommand)) return TakeLevelsIntoScene(true), true;
  if (item.HasCommand(kEqcApplyCommand)) return AutoApplyLevel(), true;
  if (item.HasCommand(kEqcReverseCommand)) return ReverseCommand(), true;
  if (item.HasCommand(kEqcQuickZeroCommand)) return QuickZeroCommand(), true;
  if (item.HasCommand(kEqcAddStepsCommand)) {
    // This is the same test that gave the item its duplicate title in ReadyCommandMenus; the two
    // must stay alike for the command to do what its title says.
    if (m_lfo_edit == 0 && FocusedEditList() == &m_env_list && !m_env_list.SelectedCells().empty())
      DuplicateSelectedSteps();
    else
      AddStepsFromLevels();
    return true;
  }
  if (item.HasCommand(kEqcCopyTimeCommand)) {
    SEqTimeSource source;
    if (FocusedTimeSource(source)) CopyTimeCommand(source);
    return true;
  }
  if (item.HasCommand(kEqcStepSettingsCommand)) return StepSettingsCommand(), true;
  for (uint32_t mark = 0; mark < kEqcMarkCommands.size(); ++mark) {
    if (!item.HasCommand(kEqcMarkCommands[mark])) continue;
    // The loop counter doubles as the mark to store, so the item at index 0 clears the mark.
    if (scene >= 0) m_set.SetSceneMark(this, static_cast<size_t>(scene), mark);
    return true;
  }
  if (item.HasCommand(kEqcLoopCommand)) {
    if (scene >= 0)
      m_set.SetSceneLoop(this, static_cast<size_t>(scene), !m_set.Scene(static_cast<size_t>(scene))->Loop());
    return true;
  }
  return false;
}

// Inserts a scene holding the current levels, selects it and opens its name for typing. The levels
// reach the model through a callback to EntryLevel, which keeps EqInsertSceneFromLevels free of
// the list.
void CEquipmentWin::NewSceneFromLevels() {
  if (m_set.InstrumentCount() == 0) return;
  int32_t made = -1;
  {
    // The group lives in its own block so that the undo step is closed before the selection moves
    // and the name cell opens for editing.
    CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepNewScene).View());
    made = EqInsertSceneFromLevels(m_set, this, m_scene_list.SelectedRow(),
                                   [this](size_t u, size_t k) { return EntryLevel(u, k); });
  }
  if (made < 0) return;
  m_scene_list.SelectSceneRow(made);
  // The keys typed next name it.
  m_scene_list.SelectAndEditCell({0, made});
}

void CEquipmentWin::SortScenes() {
  if (m_set.SceneCount() < 2) return;
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepSort).View());
  EqSortScenes(m_set, this, EqcCollateNames);
}

// The profile gives the dimmer as a control, while the model wants the channel map entry, hence
// the lookup through the list. As with a new scene, the undo step ends before the copy is
// selected.
void CEquipmentWin::MakeStandbyCopy() {
  const int32_t scene = m_scene_list.SelectedRow();
  const int32_t dimmer = m_profile.FindDimmer();
  const int32_t entry = dimmer < 0 ? -1 : m_list.EntryOfControl(static_cast<size_t>(dimmer));
  if (scene < 0 || entry < 0 || m_set.InstrumentCount() == 0) return;
  int32_t made = -1;
  {
    CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepStandby).View());
    made = EqInsertStandbyCopy(m_set, this, static_cast<size_t>(scene), static_cast<size_t>(entry));
  }
  if (made >= 0) m_scene_list.SelectSceneRow(made);
}

void CEquipmentWin::TakeLevelsIntoScene(bool pan_tilt_only) {
  const int32_t scene = m_scene_list.SelectedRow();
  const std::vector<size_t> units = m_list.SelectedUnits();
  if (scene < 0 || units.empty()) return;
  std::vector<size_t> entries;
  if (pan_tilt_only) {
    entries = PanTiltEntries();
    // With just one of the two present the command does nothing, so pan is never taken without
    // tilt.
    if (entries.size() < 2) return;
  } else {
    for (size_t k = 0; k < m_set.ControlCount(); ++k) entries.push_back(k);
  }
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, pan_tilt_only ? kEqcStepTakePanTilt : kEqcStepTakeLevels).View());
  EqTakeLevelsIntoLastSteps(m_set, this, static_cast<size_t>(scene), units, entries,
                            [this](size_t u, size_t k) { return EntryLevel(u, k); });
}

// Describes the focused level in an SEqAutoApply, asks how far to carry it, then hands the whole
// to EqAutoApply. All checks and the dialog come before the undo group is opened, so a cancelled
// dialog leaves no step behind.
void CEquipmentWin::AutoApplyLevel() {
  const int32_t scene = m_scene_list.SelectedRow();
  size_t unit = 0;
  size_t entry = 0;
  if (scene < 0 || !FocusedControl(unit, entry)) return;
  SEqAutoApply apply;
  apply.scene = static_cast<size_t>(scene);
  apply.unit = unit;
  apply.entry = entry;
  apply.new_level = EntryLevel(unit, entry);
  apply.old_level = EqApplyOldLevel(m_set, apply.scene, unit, entry, apply.new_level);
  const std::vector<size_t> selected = m_list.SelectedUnits();
  // Other selected instruments take part only if the focused one is itself selected. With the
  // focus on 3 and 2, 3 and 5 selected, the others are 2 and 5; with just 2 and 5 selected there
  // are none.
  if (std::find(selected.begin(), selected.end(), unit) != selected.end()) {
    for (const size_t other : selected) {
      if (other != unit) apply.others.push_back(other);
    }
  }
  const CEqChannelEntry& map_entry = m_set.ChannelMap().Entries()[entry];
  SAutoApplyShown shown;
  // One is subtracted because the entry's channel counts from 1 within the instrument: base 101
  // with channel 3 shows as 103.
  shown.channel = m_set.Instrument(unit)->Base() + map_entry.channel - 1u;
  shown.others = static_cast<uint32_t>(apply.others.size());
  shown.new_level = apply.new_level;
  shown.old_level = apply.old_level;
  shown.wide = map_entry.count >= 2;
  SEqpLastSettings& last = LastSettings();
  // The stored range is forced into 0 to 6 before the cast, as a negative number would turn into a
  // huge unsigned one.
  auto remembered = static_cast<uint32_t>(std::clamp(last.auto_apply_range, 0, 6));
  const std::optional<uint32_t> choice = RunAutoApplyDialog(this, this, shown, remembered);
  // The choice is checked against the range count before it is cast to EqApplyRange, and it is
  // remembered only once it has passed.
  if (!choice || *choice >= kEqApplyRangeCount) return;
  last.auto_apply_range = static_cast<int32_t>(*choice);
  apply.range = static_cast<EqApplyRange>(*choice);
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepAutoApply).View());
  EqAutoApply(m_set, this, apply, [this](size_t u, size_t k) { return EntryLevel(u, k); });
}

void CEquipmentWin::ReverseCommand() {
  const std::vector<size_t> pan_tilt = PanTiltEntries();
  if (pan_tilt.size() < 2 || m_set.InstrumentCount() == 0) return;
  const int32_t scene = m_scene_list.SelectedRow();
  std::vector<size_t> units = m_list.SelectedUnits();
  // The two flags tell the dialog whether there is a selected scene and whether any instruments
  // are selected. The same conditions are tested again below, so a missing selection widens to
  // everything whatever the dialog returns.
  const std::optional<SEqReverseChoice> choice = RunEqReversePtDialog(this, this, scene >= 0, !units.empty());
  if (!choice) return;
  std::vector<size_t> scenes;
  if (choice->all_scenes || scene < 0) {
    for (size_t s = 0; s < m_set.SceneCount(); ++s) scenes.push_back(s);
  } else {
    scenes.push_back(static_cast<size_t>(scene));
  }
  if (choice->all_instruments || units.empty()) {
    units.clear();
    for (size_t u = 0; u < m_set.InstrumentCount(); ++u) units.push_back(u);
  }
  std::vector<size_t> entries;
  // The fixed indexes rely on PanTiltEntries putting pan first and on the size check at the top.
  if (choice->pan) entries.push_back(pan_tilt[0]);
  if (choice->tilt) entries.push_back(pan_tilt[1]);
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepReverse).View());
  EqReverseLevels(m_set, this, scenes, units, entries);
}

void CEquipmentWin::QuickZeroCommand() {
  if (m_set.InstrumentCount() == 0) return;
  // The result has three states: empty for cancelled, true for every scene, false for the selected
  // one. False with no scene selected leaves the scene list empty.
  const std::optional<bool> all = RunEqQuickZeroDialog(this, this);
  if (!all) return;
  const int32_t scene = m_scene_list.SelectedRow();
  std::vector<size_t> scenes;
  if (*all) {
    for (size_t s = 0; s < m_set.SceneCount(); ++s) scenes.push_back(s);
  } else if (scene >= 0) {
    scenes.push_back(static_cast<size_t>(scene));
  }
  {
    CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepZeroLfos).View());
    EqZeroLfoDepths(m_set, this, scenes);
  }
  // The running oscillators stop at once.
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
    // Editing the scenes does not reach the runner, so its depths are set here for every
    // instrument and control, whichever scenes were chosen.
    for (size_t k = 0; k < m_set.ControlCount(); ++k) m_runner.SetOscDepth(u, k, 0.0f);
  }
}

// Picks the entry that new steps go to, in this order: the step grid's control if the grid has the
// focus, the focused field in the instrument list, then the control the grid shows. The output is
// set only when the result is true.
bool CEquipmentWin::StepControl(size_t& entry) {
  const bool grid_shows = m_env_list.Scene() >= 0 && m_env_list.Control() >= 0 &&
                          static_cast<size_t>(m_env_list.Control()) < m_set.ControlCount();
  size_t unit = 0;
  if (grid_shows && FocusedEditList() == &m_env_list) {
    entry = static_cast<size_t>(m_env_list.Control());
    return true;
  }
  if (FocusedControl(unit, entry)) return true;
  if (!grid_shows) return false;
  entry = static_cast<size_t>(m_env_list.Control());
  return true;
}

void CEquipmentWin::AddStepsFromLevels() {
  const int32_t scene = m_scene_list.SelectedRow();
  size_t entry = 0;
  const std::vector<size_t> units = m_list.SelectedUnits();
  if (scene < 0 || units.empty() || !StepControl(entry)) return;
  const auto s = static_cast<size_t>(scene);
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepAddSteps).View());
  for (const size_t u : units) {
    const int32_t added = m_set.AddStep(this, s, u, entry);
    // An instrument that cannot take another step is skipped and the rest still get theirs; a
    // negative index must not reach SetStepLevel.
    if (added < 0) continue;
    // The level is capped at what the entry can hold: with a maximum of 255, a level of 300 is
    // stored as 255.
    m_set.SetStepLevel(this, s, u, entry, static_cast<size_t>(added),
                       std::min(EntryLevel(u, entry), EqEntryMax(m_set, entry)));
  }
}

void CEquipmentWin::DuplicateSelectedSteps() {
  const int32_t scene = m_env_list.Scene();
  const int32_t control = m_env_list.Control();
  // The list is copied before any edit, so the loop walks the original selection while the grid's
  // steps move.
  const std::vector<CEqScnDList::Cell> cells = m_env_list.SelectedCells();
  if (scene < 0 || control < 0 || cells.empty()) return;
  // Cells come by rows, so each column's steps are in order; the copies of
  // a column's earlier steps push its later ones down by one each.
  std::vector<int32_t> copies_above(m_set.InstrumentCount(), 0);
  CLRegion copies;
  {
    LStrListResRef names;
    names.Open(LResKey(kEqcStepListTextsName), nullptr, kResTypeStrings);
    CUndoStrmGroup step(this, names.GetString(kEqcStepDuplicate).View());
    for (const CEqScnDList::Cell& cell : cells) {
      const auto unit = static_cast<size_t>(cell[0]);
      if (unit >= copies_above.size()) continue;
      // With steps 1 and 3 of one column selected, step 1 gets its copy at row 2. Step 3 has then
      // moved to row 4, so it is duplicated there and its copy lands at row 5.
      const int32_t row = cell[1] + copies_above[unit];
      if (!m_set.DuplicateStep(this, static_cast<size_t>(scene), unit, static_cast<size_t>(control),
                               static_cast<size_t>(row)))
        continue;
      // Counted only after a successful duplication; a failed one moves nothing, and counting it
      // would shift the later rows of that column wrongly.
      ++copies_above[unit];
      // The rectangle covers one cell, the row just below the duplicated step; right and bottom
      // are one past it.
      copies.Union(CLRegion::Create(CLRect{cell[0], row + 1, cell[0] + 1, row + 2}));
    }
  }
  m_env_list.SetSelection(copies);
}

void CEquipmentWin::StepSettingsCommand() {
  CAppSettings* settings = CAppSettings::Instance();
  if (settings) RunEqStepIniDialog(this, this, *settings);
}

void CEquipmentWin::FillEffectsMenu(LMenuBar& bar) {
  LMenu* menu = bar.FindMenu(kEqcEffectsMenuName);
  // The library is not scanned again while the menu still holds as many items as there are names.
  // A menu whose count differs is emptied and filled anew.
  if (!menu || (m_effects_menu_filled && menu->Count() == m_effect_names.size() + 0u)) return;
  m_effects_menu_filled = true;
  m_effect_names.clear();
  const LStr folder = EffectsLibraryFolder();
  if (!folder.IsEmpty()) {
    LFolderNode tree;
    ScanFolderTree(folder, tree);
    EqcCollectEffectNames(tree, m_effect_names);
  }
  menu->RemoveAll();
  for (const LStr& name : m_effect_names)
    menu->AddItem(std::make_unique<LMenuItem>(menu, name.View(), kEqcAddEffectCommand));
}

// Reading and parsing both finish before the model is touched, so a file that cannot be read or
// parsed leaves the effects as they were.
bool CEquipmentWin::AddLibraryEffect(std::string_view name) {
  LStr text;
  if (!ReadLibraryEffect(EffectsLibraryFolder(), name, text)) return false;
  std::unique_ptr<CEqEffect> effect = ParseEffect(LStr(name), text);
  if (!effect) return false;
  // After the effect list's selected row, at the end without one.
  const int32_t selected = m_fx_frame.List().SelectedRow();
  // With three effects and row 1 selected the new one goes in at 2; with no selection, or a row
  // beyond the effects, it goes in at 3, the end.
  const size_t at = selected >= 0 && static_cast<size_t>(selected) < m_set.EffectCount()
                        ? static_cast<size_t>(selected) + 1
                        : m_set.EffectCount();
  const int32_t made = m_set.InsertEffect(this, at, std::move(effect));
  if (made < 0) return false;
  m_fx_frame.List().SelectRow(made);
  return true;
}

// Tells which time field has the focus, in the step grid or the LFO list according to the view. A
// kind of 0 means no time field is focused. The source is filled only on success.
bool CEquipmentWin::FocusedTimeSource(SEqTimeSource& source) {
  const int32_t scene = m_scene_list.SelectedRow();
  if (!m_scene_mode || scene < 0) return false;
  if (m_lfo_edit == 0 && FocusedEditList() == &m_env_list) {
    CEqScnDList::Cell step{-1, -1};
    const int32_t kind = m_env_list.FocusedTimeField(step);
    if (kind == 0 || m_env_list.Scene() < 0 || m_env_list.Control() < 0) return false;
    // The values are given by position, so they must follow the field order of SEqTimeSource: LFO
    // flag, kind, scene, instrument, entry, step. In the grid a cell's column is the instrument
    // and its row the step.
    source = {false, kind, static_cast<size_t>(m_env_list.Scene()), static_cast<size_t>(step[0]),
              static_cast<size_t>(m_env_list.Control()), static_cast<size_t>(step[1])};
    return true;
  }
  if (m_lfo_edit == 1 && FocusedEditList() == &m_lfo_list) {
    int32_t unit = -1;
    const int32_t kind = m_lfo_list.FocusedTimeField(unit);
    if (kind == 0 || m_lfo_list.Scene() < 0 || m_lfo_list.Control() < 0) return false;
    // An LFO time belongs to the instrument and control as a whole, so the step is a plain 0.
    source = {true, kind, static_cast<size_t>(m_lfo_list.Scene()), static_cast<size_t>(unit),
              static_cast<size_t>(m_lfo_list.Control()), 0};
    return true;
  }
  return false;
}

CEqFindWin& CEquipmentWin::ShowFindWindow() {
  // The window is made on first use and kept in the member, so later calls bring the same one
  // forward. Its callback holds this object's pointer and leads back into FindScene.
  if (!m_find_win) {
    m_find_win = std::make_unique<CEqFindWin>(this, [this](int32_t direction) { FindScene(direction); });
  }
  m_find_win->ShowWindow();
  m_find_win->SelectWindow();
  m_find_win->Field().RequestFocus();
  return *m_find_win;
}

void CEquipmentWin::FindScene(int32_t direction) {
  if (!m_find_win) return;
  const std::vector<size_t> rows = m_scene_list.SelectedRows();
  int32_t start = 0;
  // The search leaves the current selection behind: with rows 2 to 4 selected it starts at 5 going
  // forward and at 1 going back. At the ends of the list the start can be -1 or one past the last
  // row, and EqFindScene receives it like that.
  if (!rows.empty()) start = direction > 0 ? static_cast<int32_t>(rows.back()) + 1 : static_cast<int32_t>(rows.front()) - 1;
  const int32_t found = EqFindScene(m_set, m_find_win->Pattern(), start, direction);
  if (found < 0) {
    platform::Beep();
    return;
  }
  m_scene_list.SelectSceneRow(found);
}

void CEquipmentWin::CopyTimeCommand(const SEqTimeSource& source) {
  const std::vector<size_t> units = m_list.SelectedUnits();
  if (units.empty() || source.scene >= m_set.SceneCount()) return;
  // The ticks are kept between uses, one for each control name. When the number of controls has
  // changed they no longer line up, so they are reset with just the source's own control ticked.
  if (m_time_ticks.size() != m_control_names.size()) {
    m_time_ticks.assign(m_control_names.size(), false);
    if (source.entry < m_time_ticks.size()) m_time_ticks[source.entry] = true;
  }
  std::vector<CEqTimeParamItem> items;
  for (size_t k = 0; k < m_control_names.size(); ++k)
    items.push_back({m_control_names[k], m_time_ticks[k], static_cast<uint32_t>(k)});
  CEqTimeParamWin window(this, this, items);
  window.SelectChoice(m_time_choice);
  // The choice of steps is offered only when the time comes from a step, and for the same reason
  // it is remembered below only then.
  window.ShowChoices(!source.lfo);
  const bool ok = window.Run();
  // The ticks are kept even if the window is cancelled; only the copying depends on its result.
  // They are stored by control number, not by position in the item list.
  for (const CEqTimeParamItem& item : items) m_time_ticks[item.control] = item.selected;
  if (!ok) return;
  // Capped so that the value stays a valid choice for the next SelectChoice and for the cast to
  // EqStepChoice.
  if (!source.lfo) m_time_choice = std::min(window.Choice(), CEqTimeParamWin::kChoices - 1);
  std::vector<size_t> entries;
  for (const CEqTimeParamItem& item : items) {
    if (item.selected) entries.push_back(item.control);
  }
  CUndoStrmGroup step(this, EqcStepName(m_cmd_texts, kEqcStepCopyTime).View());
  EqCopyTime(m_set, this, source, static_cast<EqStepChoice>(m_time_choice), units, entries);
}
