// The Equipment menu's instrument commands: add instruments (the
// new-number dialog) or duplicate the selected ones, sort them by address,
// copy the focused instrument's levels to the selection ("Set same"), the
// colour panel, the name editors ("common" flag), the merge window; the
// selection sets over the instruments, with their keys ("selsuit") and
// module-list chunk ('SELS'), and the merge record's keys ("merge").
// Main thread only.
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/window/dialogs/eq_new_number_dlg.h"
#include "equipment/window/eq_merge_win.h"
#include "equipment/window/equipment_win.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kAddUnitsCommand[] = "CEqpCmd_AddUnt";
constexpr char kSortUnitsCommand[] = "CEqpCmd_SrtUnt";
constexpr char kSetSameCommand[] = "CEqpCmd_SetSame";
constexpr char kColorsCommand[] = "CEqpCmd_Colors";
constexpr char kNamesCommand[] = "CEqpCmd_InstName";
constexpr char kMergeCommand[] = "cEqpMerge";
constexpr char kUnitUtilityCommand[] = "CEqpCmd_UntUty";
constexpr char kSelectionSetsCommand[] = "CEqpCmd_SelSet";

// Items of EQPWIN.
constexpr uint32_t kDuplicateTitle = 2;
constexpr uint32_t kAddUnitsAction = 14;

constexpr std::string_view kMergeNode = "merge";
constexpr uint32_t kTagSelectionSets = FourCC("SELS");

// Instrument `unit` as a cell of the strips (one row, a column each).
CLRect UnitCell(size_t unit) {
  const auto x = static_cast<int32_t>(unit);
  return CLRect{x, 0, x + 1, 1};
}

// The windows whose selection sets exist.
std::unordered_set<const CEquipmentWin*>& LiveSelSets() {
  static std::unordered_set<const CEquipmentWin*> windows;
  return windows;
}

}  // namespace

CEquipmentWin::CSelSets::CSelSets(CEquipmentWin* owner) : CPlomSelSetSuit(owner, SSelChanInfo{}), m_window(owner) {
  LiveSelSets().insert(m_window);
}

CEquipmentWin::CSelSets::~CSelSets() { LiveSelSets().erase(m_window); }

bool CEquipmentWin::CSelSets::IsLive(const CEquipmentWin* owner) { return LiveSelSets().count(owner) != 0; }

void CEquipmentWin::ReadyInstrumentMenus(LMenuBar& bar) {
  const size_t count = m_set.InstrumentCount();
  const std::vector<size_t> selected = m_list.SelectedUnits();
  bar.EnableCommand(kUnitUtilityCommand);
  bar.EnableCommand(kSelectionSetsCommand);
  if (InstrumentListFocused() && !selected.empty()) {
    bar.EnableCommand(kAddUnitsCommand, m_texts.GetString(kDuplicateTitle).View());
  } else {
    bar.EnableCommand(kAddUnitsCommand);
  }
  if (count >= 2) bar.EnableCommand(kSortUnitsCommand);
  CLPoint focus;
  if (!selected.empty() && m_list.GetFocusCell(focus) &&
      !(selected.size() == 1 && selected.front() == static_cast<size_t>(focus.x))) {
    bar.EnableCommand(kSetSameCommand);
  }
  if (!selected.empty() && m_list.HasColor()) bar.EnableCommand(kColorsCommand);
  bar.EnableCommand(kNamesCommand);
  if (m_set.Common()) bar.CheckCommand(kNamesCommand);
  bar.EnableCommand(kMergeCommand);
}

bool CEquipmentWin::DoInstrumentMenuItem(const LMenuItem& item) {
  if (item.HasCommand(kAddUnitsCommand)) {
    if (InstrumentListFocused() && !m_list.SelectedUnits().empty()) {
      m_list.DuplicateUnits();
    } else if (const std::optional<uint32_t> count = RunEqNewNumberDialog(this, nullptr)) {
      AddInstruments(*count);
    }
    return true;
  }
  if (item.HasCommand(kSortUnitsCommand)) {
    // The same instruments stay selected at their new places.
    std::vector<const CEqInstrument*> chosen;
    for (const size_t unit : m_list.SelectedUnits()) chosen.push_back(m_set.Instrument(unit));
    m_set.SortInstruments(this);
    CLRegion selection;
    for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
      if (std::find(chosen.begin(), chosen.end(), m_set.Instrument(u)) != chosen.end()) selection.Union(UnitCell(u));
    }
    m_list.SetSelection(selection);
    return true;
  }
  if (item.HasCommand(kSetSameCommand)) {
    CLPoint focus;
    if (m_list.GetFocusCell(focus) && focus.x >= 0 && static_cast<size_t>(focus.x) < m_set.InstrumentCount()) {
      m_list.CopyValuesToSelection(static_cast<size_t>(focus.x));
    }
    return true;
  }
  if (item.HasCommand(kColorsCommand)) return m_list.EditColor(), true;
  if (item.HasCommand(kNamesCommand)) return m_set.SetCommon(!m_set.Common()), true;
  if (item.HasCommand(kMergeCommand)) {
    if (LRec* merge = m_merge.Root()) {
      CEqMergeWin dialog(this, nullptr, *merge);
      dialog.DoModal();
    }
    return true;
  }
  return false;
}

bool CEquipmentWin::InstrumentListFocused() {
  for (const LPane* pane = FocusTarget(); pane; pane = pane->ParentPane()) {
    if (pane == &m_list) return true;
  }
  return false;
}

void CEquipmentWin::AddInstruments(size_t count) {
  CUndoStrm group(this, 0, CUndoStrm::kReplayGroup, m_texts.GetString(kAddUnitsAction).View(),
                  CUndoStrm::kGroupInside);
  if (m_list.AddUnits(count) == 0) return;
  const std::vector<size_t> added = m_list.SelectedUnits();
  const int32_t pan = m_profile.FindPan();
  const int32_t tilt = m_profile.FindTilt();
  if (added.empty() || pan < 0 || tilt < 0) return;
  // Pan and tilt of the new instruments to the middle of their ranges
  // (65535 * 0.5 rounds half away from zero to 32768).
  CEqUnitValues& values = m_list.Values();
  values.BreakMerge();
  for (const int32_t control : {pan, tilt}) {
    const int32_t entry = m_list.EntryOfControl(static_cast<size_t>(control));
    if (entry < 0) continue;
    const uint32_t max = CEqUnitValues::ControlMax(m_profile.ControlChannelCount(static_cast<size_t>(control)));
    values.GangEdit(&m_list, static_cast<size_t>(entry), added.front(), (max + 1) / 2, added, false);
  }
  values.BreakMerge();
}

// ---- Selection sets

bool CEquipmentWin::HandleSelectionSets(const LMessage& in) {
  // The suite's own last word comes while it is being destroyed.
  if (in.Is(LHandler_Destructing) || !CSelSets::IsLive(this)) return false;
  if (in.Is(CPlomSelSetSuit_Select) && in.Origin() == &m_sel_sets) {
    CLRegion selection;
    for (const int32_t unit : SelChannelList(m_sel_sets.GetSelection())) {
      if (static_cast<size_t>(unit) >= m_set.InstrumentCount()) break;
      selection.Union(UnitCell(static_cast<size_t>(unit)));
    }
    m_list.SetSelection(selection);
    m_list.ScrollToSelection();
    return true;
  }
  if (in.Is(CPlomSelSetSuit_Repeat) && in.Origin() == &m_sel_sets) {
    // Instruments 0 .. count - 1, shown numbered from 1.
    const auto count = static_cast<int32_t>(std::min<size_t>(m_set.InstrumentCount(), kSelChannelCount));
    m_sel_sets.RunRepeat(0, count - 1, 1);
    return true;
  }
  if (in.Is(LListPane_SelChange) && in.Origin() == &m_list) {
    CLRegion units;
    for (const size_t unit : m_list.SelectedUnits()) {
      if (unit <= kSelMaxChannel) units.Union(SelChannelRange(static_cast<int32_t>(unit), static_cast<int32_t>(unit) + 1));
    }
    m_sel_sets.SetSelection(units);
    return false;  // the other panes follow the selection too
  }
  return m_sel_sets.Handle(in).Is(CPlomSelSetSuit_Handled);
}

void CEquipmentWin::WriteInstrumentKeys(LPrefNode& node) {
  LPrefNode sets(node, kSelSuiteNode);
  if (sets.IsOpen()) m_sel_sets.WriteKeys(sets);
  LPrefNode merge(node, kMergeNode);
  if (merge.IsOpen()) LRec::SaveToPrefs(merge, m_merge.Root());
}

void CEquipmentWin::ReadInstrumentKeys(LPrefNode& node) {
  LPrefNode sets(node, kSelSuiteNode, LPrefOpen::kFindOnly);
  if (sets.IsOpen()) m_sel_sets.ReadKeys(sets);
  LPrefNode merge(node, kMergeNode, LPrefOpen::kFindOnly);
  if (merge.IsOpen() && m_merge.Root()) {
    LRec::LoadFromPrefs(merge, LRecRef(m_merge.Root()));
    // Controls the stored record lacks come back as "equipment replaces".
    SyncControlRecords(*m_merge.Root(), m_control_names);
    ApplyMergeTable();
  }
}

void CEquipmentWin::WriteInstrumentChunks(LChunkWriter& parent) {
  LChunkWriter sets(parent, kTagSelectionSets);
  m_sel_sets.WriteChunk(sets);
}

bool CEquipmentWin::ReadInstrumentChunk(LChunkReader& chunk) {
  if (chunk.Tag() != kTagSelectionSets) return false;
  m_sel_sets.ReadChunk(chunk);
  return true;
}
