/*
 * Shows the instruments of a scene set as two one-row lists with a column per instrument: strips
 * with the profile's controls, and a row of plain numbers or addresses. A control's message climbs
 * from its strip to Handle, which turns it into a level and passes it to the value store; the
 * store's listeners then push the written slots to the driver and refresh the strips that show
 * them. Both lists follow added, removed and reordered instruments through their HeardSet
 * callbacks. The strip list leaves the rebuilding of the driver's slot table after such a change
 * to a timer. Cells are filled from the model by PrepareCell (what is visible) and LoadCell (the
 * values).
 */
#include "equipment/lists/eq_inst_list.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "equipment/definitions/eq_profile.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_driver.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/graphics/rgb.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr uint32_t kSetupDelayMs = 0;  // the driver set-up runs once the current edit is done
constexpr uint32_t kListBackIndex = 1;   // standard colour of the strips' background
constexpr uint32_t kHighlightIndex = 3;  // the selection colour (background or outline)
constexpr uint32_t kPlainTextIndex = 0;
constexpr uint32_t kLightTextIndex = 1;

// Bold is used for a strip's number and, in the address field, as the mark of an address in
// conflict.
LFont NumberFont(bool bold) {
  LFont font(platform::FontKind::kUserFixedPitch);
  if (bold) font.WithTrait(LFont::kBold);
  return font;
}

// The rows of a region of one-row columns, in order.
std::vector<size_t> SelectedColumns(const CLRegion& selection, int32_t columns) {
  std::vector<size_t> out;
  // DeleteUnits walks this result backwards and others take front() as the leftmost selected unit,
  // so the ascending order has to stay.
  for (int32_t column = 0; column < columns; ++column) {
    if (selection.Contains(CLPoint{column, 0})) out.push_back(static_cast<size_t>(column));
  }
  return out;
}

}  // namespace

// ---- Unit cell

CEqUnitCell::CEqUnitCell(CCellListPane* list, const CEqProfile& profile)
    : CCellFrame(list),
      m_profile(profile),
      m_number(this, this),
      m_address(this, this, 0, 0),
      m_name(this, this),
      m_separator(this),
      m_viewport(this, this, CEqScrollFrame::kVertical) {
  m_number.SetFont(NumberFont(true));
  m_number.SetAlignment(platform::TextAlign::kCenter);
  m_address.SetRange(1.0f, 512.0f, 1.0f);
  const std::string_view lines[] = {profile.VariablesScript().View(), profile.SizeScript().View(),
                                    profile.PlaceScript().View()};
  m_controls = std::make_unique<CLayoutFrame>(&m_viewport, lines, true);
  // The generated layout numbers the control panes from the profile's first
  // pane: placeholders fill the numbers before it.
  for (uint32_t pane = 1; pane < profile.FirstPane(); ++pane) {
    // With a first pane of 3 the loop makes two spacers, and the profile's first control becomes
    // pane 3. They must be made before CreatePanes, and are hidden so that they leave no trace in
    // the strip.
    m_spacers.push_back(std::make_unique<LPane>(m_controls.get(), m_controls.get()));
    m_spacers.back()->ChangeState(LPaneState::kHide);
  }
  m_panes = profile.CreatePanes(m_controls.get());
  // The layout can be worked out once the spacers and control panes exist; the viewport gets the
  // finished column after that.
  m_controls->Relayout();
  m_viewport.SetChild(m_controls.get());
  LStrListResRef layout;
  layout.Open(LResKey(kEqUnitCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqUnitCell::~CEqUnitCell() {
  // The viewport lets go of the column first, then the panes and spacers go, and last the column
  // that is their parent. Another order would leave a parent or the viewport pointing at a deleted
  // pane.
  m_viewport.SetChild(nullptr);
  m_panes.clear();
  m_spacers.clear();
  m_controls.reset();
}

void CEqUnitCell::SetCompact(bool compact) {
  if (compact == m_compact) return;
  m_compact = compact;
  // The compact override goes behind the profile's own variables, and leaving compact mode sets
  // the plain script again. The joined text needs a local of its own because the array below holds
  // just views of it.
  const std::string variables =
      std::string(m_profile.VariablesScript().View()) + (compact ? std::string("vspc=0;") : std::string());
  const std::string_view lines[] = {variables, m_profile.SizeScript().View(), m_profile.PlaceScript().View()};
  m_controls->SetLayout(lines, LLayoutMode::kPasses);
  m_controls->MeasurePreferred();
  m_controls->Relayout();
  m_viewport.SetChild(m_controls.get());
  Relayout();
}

LPane* CEqUnitCell::ControlPane(size_t index) const noexcept {
  return index < m_panes.size() ? m_panes[index].get() : nullptr;
}

int32_t CEqUnitCell::ControlOf(const LHandler* handler) const noexcept {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // A message may come from a handler nested inside a control's pane, so the test is for the
    // chain and not for equality. Empty pane entries are passed over.
    if (m_panes[i] && LHandler::IsInChain(this, handler, m_panes[i].get()))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// State 0 is unselected, 1 selected in an inactive list, 2 selected in the active list. Light text
// belongs to state 2 alone, where the strip is filled with the selection colour; state 1 keeps
// plain text and gets the outline from Draw.
void CEqUnitCell::SetHighlight(uint8_t state) {
  if (state == m_highlight) return;
  m_highlight = state;
  m_number.SetColor(LColorSpec::FromIndex(state == 2 ? kLightTextIndex : kPlainTextIndex));
}

void CEqUnitCell::Draw(LDrawContext& context) {
  // The contents are drawn first so that the outline of four 2-unit bars lies on top of them.
  CCellFrame::Draw(context);
  if (m_highlight != 1) return;
  const CLRect& r = Frame();
  const LHandle<LColor> color = LColorSpec::ToColor(LColorSpec::FromIndex(kHighlightIndex));
  constexpr int32_t kPen = 2;
  context.FillRect({r.left, r.top, r.right, r.top + kPen}, color.Get(), 0);
  context.FillRect({r.left, r.bottom - kPen, r.right, r.bottom}, color.Get(), 0);
  context.FillRect({r.left, r.top, r.left + kPen, r.bottom}, color.Get(), 0);
  context.FillRect({r.right - kPen, r.top, r.right, r.bottom}, color.Get(), 0);
}

void CEqUnitCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  // The layout script sees the two flags as 0 or 1; the panes themselves are shown and hidden in
  // PrepareCell, which sets these flags as well.
  engine.SetVar("nums", m_show_numbers ? 1 : 0);
  engine.SetVar("names", m_show_names ? 1 : 0);
}

// ---- Instrument strips

CPlomEqList::CPlomEqList(LHandler* owner, LPane* parent, CEqDriver& driver, CEqScnSet& set,
                         const CEqProfile& profile, CEqFxRunner* runner, LRec& merge)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, true, false),
      m_driver(driver),
      m_set(set),
      m_profile(profile),
      m_runner(runner),
      m_merge(merge),
      m_merge_owner(merge.RootOwner()),
      m_values(set),
      m_setup_timer(this) {
  m_texts.Open(LResKey(kEqInstListName), nullptr, kResTypeStrings);
  m_values.SetUndoName(m_texts.GetString(kEqActChangeValue).View());
  // Two ways lead from the value store to the driver: this one for a written value, which also
  // informs the effect runner and overlapping strips, and the next for a whole run of slots, after
  // which the strips are all reloaded.
  m_values.SetValueListener([this](const CEqUnitValues::Written& written) { Written(written); });
  m_values.SetSlotsListener([this](uint32_t first, uint32_t count) {
    m_driver.SetGenerated(first, count, m_values.Frame());
    UpdateAllCells();
  });
  SetBackColor(LColorSpec::FromIndex(kListBackIndex));
  InsertRows(0, 1);
  InsertColumns(0, static_cast<int32_t>(m_set.InstrumentCount()));
  PrototypeCell();
  m_set.AddListener(this, &CPlomEqList::HeardSet);
  // The merge record may have no root owner; then there is nothing to listen to, and the
  // destructor makes the same test.
  if (m_merge_owner) m_merge_owner->AddListener(this, &CPlomEqList::HeardMerge);
  // The strips start from what the driver generates now, so that making the
  // list never clears levels restored before it.
  m_driver.GetGenerated(m_values.Frame());
  m_values.Frame().SetLength(CDmxFrame::kMaxLength);
  // This pushes the strips' whole frame to the driver, so it has to follow the GetGenerated above;
  // before it, the push would overwrite the levels that are to be kept.
  SetUpDriver();
}

CPlomEqList::~CPlomEqList() {
  // The colour panel, the set and the merge owner hold this list as a bare pointer for their
  // callbacks, so each registration is undone here.
  platform::SystemColorPanel().Close(this, &CPlomEqList::ColorChanged);
  m_set.RemoveListener(this, &CPlomEqList::HeardSet);
  if (m_merge_owner) m_merge_owner->RemoveListener(this, &CPlomEqList::HeardMerge);
}

// Two index spaces meet here: a control index counts the profile's controls, an entry counts the
// channels of the set's map. The result is -1 for an index past the end, a control with channel 0
// or a channel the map lacks. Values are stored by entry, so a control index must pass through
// here first.
int32_t CPlomEqList::EntryOfControl(size_t index) const noexcept {
  if (index >= m_profile.ControlCount() || m_profile.ControlChannel(index) == 0) return -1;
  return m_set.ChannelMap().FindChannel(m_profile.ControlChannel(index));
}

std::vector<LStr> CPlomEqList::ControlNames() const {
  std::vector<LStr> names(m_set.ControlCount());
  for (size_t i = 0; i < m_profile.ControlCount(); ++i) {
    const int32_t entry = EntryOfControl(i);
    // The result is indexed by entry, not by control. When two controls share an entry, the first
    // one with a name gives it, and an entry without a control keeps an empty name.
    if (entry >= 0 && names[static_cast<size_t>(entry)].IsEmpty()) names[static_cast<size_t>(entry)] = m_profile.ControlName(i);
  }
  return names;
}

std::vector<size_t> CPlomEqList::SelectedUnits() const { return SelectedColumns(Selection(), Columns()); }

// In pass-through the driver gets a slot table without merge settings, and EditValue and
// ColorChanged drop their edits. The cells are released and the driver is set up afresh on each
// change of the mode.
void CPlomEqList::SetPassThrough(bool on) {
  if (m_pass_through == on) return;
  m_pass_through = on;
  ReleaseCells();
  SetUpDriver();
}

void CPlomEqList::SetShowNumbers(bool numbers) {
  if (m_show_numbers == numbers) return;
  m_show_numbers = numbers;
  // Preparing comes before reloading: it decides whether the number or the address is visible, and
  // LoadCell fills just the one that is.
  PrepareAllCells();
  UpdateAllCells();
}

void CPlomEqList::SetDisplayMode(uint32_t mode) {
  if (m_display_mode == mode) return;
  m_display_mode = mode;
  PrepareAllCells();
  UpdateAllCells();
}

void CPlomEqList::SetUpDriver() {
  // The driver gets the slot table first and then the levels of the full slot range, starting at
  // slot 1.
  RebuildSlotTable();
  m_driver.SetGenerated(1, CDmxFrame::kMaxSlots, m_values.Frame());
}

void CPlomEqList::RebuildSlotTable() {
  // The braces give each entry its default value, and in pass-through the table goes to the driver
  // just like that.
  std::array<CEqSlotMerge, CDmxFrame::kMaxSlots> table{};
  if (!m_pass_through) {
    const std::vector<LStr> names = ControlNames();
    table = BuildChannelTable(names, m_merge, m_set);
  }
  m_driver.SetSlotTable(table);
}

void CPlomEqList::Written(const CEqUnitValues::Written& written) {
  if (m_runner) m_runner->SetValue(written.unit, written.control, written.value);
  // The written slots may lie apart, so the push covers the span from first to last. Slot 10,
  // count 2 and stride 3 give last = 13 and a push of four slots, 10 to 13; those in between go
  // out with their present levels. A count of 0 would wrap, so at least one slot is expected.
  const uint32_t last = written.slot + (written.count - 1) * written.stride;
  m_driver.SetGenerated(written.slot, last - written.slot + 1, m_values.Frame());
  RefreshUnit(written.unit);
  // Overlapping instruments show the same slots.
  const uint32_t footprint = m_set.Footprint();
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
    const CEqInstrument* other = m_set.Instrument(u);
    if (u == written.unit || !other->Conflict()) continue;
    // Two ranges overlap when each begins before the other ends. For written slots 10 to 13, an
    // instrument at base 12 with footprint 6 qualifies, as 12 <= 13 and 18 > 10; one at base 14
    // does not.
    if (other->Base() <= last && other->Base() + footprint > written.slot) RefreshUnit(u);
  }
}

void CPlomEqList::RefreshUnit(size_t unit) {
  // The test is against the list's columns and not the set's instruments, because the two can
  // differ until HeardSet has followed a change.
  if (unit < static_cast<size_t>(Columns())) UpdateCell({static_cast<int32_t>(unit), 0});
}

size_t CPlomEqList::AddUnits(size_t n) {
  // The additions and their level resets share one undo group, so they are undone together.
  CUndoStrm group(this, 0, CUndoStrm::kReplayGroup, m_texts.GetString(kEqActAddUnits).View(),
                  CUndoStrm::kGroupInside);
  ClearSelection();
  size_t added = 0;
  CLRegion selection;
  for (size_t i = 0; i < n; ++i) {
    // The address is looked up again in each pass, since the instrument just added has taken the
    // previous one. The loop ends at the first address out of range or failed addition, so the
    // result can be less than n; what was added until then stays and is selected.
    const uint16_t base = m_set.FindFreeAddress();
    if (base < CEqUnitValues::LowestAddress() || base > CEqUnitValues::HighestAddress(m_set.Footprint())) break;
    const int32_t index = m_set.AddInstrument(this, -1, base);
    if (index < 0) break;
    // Without a source unit the new footprint is reset from no other instrument; DuplicateUnits
    // passes the source here instead.
    m_values.ResetFootprint(static_cast<size_t>(index), std::nullopt);
    selection.Union(CLRect{index, 0, index + 1, 1});
    ++added;
  }
  SetSelection(selection);
  ScrollToSelection();
  return added;
}

size_t CPlomEqList::DuplicateUnits() {
  const std::vector<size_t> sources = SelectedUnits();
  // Returning before the group is opened keeps an empty selection from leaving an empty undo step.
  if (sources.empty()) return 0;
  CUndoStrm group(this, 0, CUndoStrm::kReplayGroup, m_texts.GetString(kEqActDuplicateUnits).View(),
                  CUndoStrm::kGroupInside);
  CLRegion selection;
  size_t made = 0;
  // Sources are handled from left to right, so if free addresses run out it is the rightmost ones
  // that get no copy.
  for (const size_t source : sources) {
    const uint16_t base = m_set.FindFreeAddress();
    if (base < CEqUnitValues::LowestAddress() || base > CEqUnitValues::HighestAddress(m_set.Footprint())) break;
    const int32_t index = m_set.AddInstrument(this, static_cast<int32_t>(source), base);
    if (index < 0) break;
    m_values.ResetFootprint(static_cast<size_t>(index), source);
    selection.Union(CLRect{index, 0, index + 1, 1});
    ++made;
  }
  SetSelection(selection);
  ScrollToSelection();
  return made;
}

void CPlomEqList::DeleteUnits() {
  const std::vector<size_t> selected = SelectedUnits();
  if (selected.empty()) return;
  CUndoStrm group(this, 0, CUndoStrm::kReplayGroup, m_texts.GetString(kEqActDeleteUnits).View(),
                  CUndoStrm::kGroupInside);
  // Live cells and the selection refer to columns that are about to go, so both are dropped before
  // the first deletion.
  ReleaseCells();
  ClearSelection();
  // Deleting from the right keeps the remaining indices valid. For units 1 and 3, removing 3
  // leaves 1 where it was; removing 1 first would move the old 3 to 2, and the second deletion
  // would hit the old 4.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_set.DeleteInstrument(this, *it);
}

void CPlomEqList::CopyValuesToSelection(size_t from) {
  // The store names its undo steps by the last name set, so the copy's name is put in for this
  // call and the usual one restored afterwards.
  m_values.SetUndoName(m_texts.GetString(kEqActCopyValues).View());
  m_values.CopyValues(this, from, SelectedUnits());
  m_values.SetUndoName(m_texts.GetString(kEqActChangeValue).View());
}

// Despite its name, control is an entry of the set's channel map here, as Handle passes it after
// EntryOfControl. The selected units and the relative mode go along, so that the store can carry
// the edit to the rest of the selection.
void CPlomEqList::EditValue(size_t control, size_t unit, uint32_t value) {
  if (m_pass_through) return;
  m_values.GangEdit(this, control, unit, value, SelectedUnits(), m_relative);
}

void CPlomEqList::SetControl(size_t control, size_t unit, uint32_t value) {
  if (unit >= m_set.InstrumentCount()) return;
  const auto column = static_cast<int32_t>(unit);
  // The scroll happens even in pass-through, where the edit that follows is dropped.
  ScrollIntoView({column, 0});
  EditValue(control, unit, value);
}

void CPlomEqList::SetSelectionControl(size_t control, uint32_t value) {
  const std::vector<size_t> selected = SelectedUnits();
  // The leftmost selected unit leads the edit, and the others are reached through the ganging in
  // EditValue.
  if (!selected.empty()) SetControl(control, selected.front(), value);
}

// Kinds 1 and 2 are the accepted ones, 2 being reported as cmy. All three components need an
// entry; if one is missing the result is false, and entries may then be partly filled.
bool CPlomEqList::ColorEntries(std::array<size_t, 3>& entries, bool& cmy) const {
  const CEqProfile::ColorControls colors = m_profile.ColorKind();
  if (colors.kind != 1 && colors.kind != 2) return false;
  const int32_t controls[] = {colors.first, colors.second, colors.third};
  for (size_t i = 0; i < 3; ++i) {
    const int32_t entry = controls[i] < 0 ? -1 : EntryOfControl(static_cast<size_t>(controls[i]));
    if (entry < 0) return false;
    entries[i] = static_cast<size_t>(entry);
  }
  cmy = colors.kind == 2;
  return true;
}

bool CPlomEqList::HasColor() const {
  std::array<size_t, 3> entries{};
  bool cmy = false;
  return ColorEntries(entries, cmy);
}

void CPlomEqList::EditColor() {
  std::array<size_t, 3> entries{};
  bool cmy = false;
  const std::vector<size_t> selected = SelectedUnits();
  if (selected.empty() || !ColorEntries(entries, cmy)) return;
  const std::array<uint8_t, 3> rgb = m_values.ColorOf(selected.front(), entries, cmy);
  platform::PanelColor color = ToPanelColor(LRGB{rgb[0], rgb[1], rgb[2]});
  // Ending the merge here keeps the colours picked in this session out of the undo step of an
  // earlier edit.
  m_values.BreakMerge();
  platform::SystemColorPanel().Open(false, color, this, &CPlomEqList::ColorChanged, false);
}

void CPlomEqList::ColorChanged(void* reference, const platform::PanelColor& color, int event) {
  if (event != platform::kColorPanelChanged) return;
  auto* self = static_cast<CPlomEqList*>(reference);
  std::array<size_t, 3> entries{};
  bool cmy = false;
  if (!self->ColorEntries(entries, cmy)) return;
  // Components are rounded to the nearest byte and clamped: 0.5 gives 127.5 and so 128, while 1.2
  // gives 306 and is cut to 255.
  const auto byte = [](float component) {
    return static_cast<uint8_t>(std::clamp<long>(std::lround(component * 255.0f), 0, 255));
  };
  const std::array<uint8_t, 3> rgb{byte(color.red), byte(color.green), byte(color.blue)};
  // The selection is read at the time of the event, so the colour goes to the units selected now.
  const std::vector<size_t> selected = self->SelectedUnits();
  if (self->m_pass_through || selected.empty()) return;
  self->m_values.SetColor(self, entries, cmy, rgb, selected);
}

void CPlomEqList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CCellListPane::SelectionChanged(changed, previous);
  platform::ColorPanel& panel = platform::SystemColorPanel();
  // A panel opened by another owner is left alone. Ours is closed and opened again to start from
  // the colour of the new first unit; with nothing selected or no colour controls, EditColor
  // returns early and it stays closed.
  if (!panel.IsOpenFor(this, &CPlomEqList::ColorChanged)) return;
  panel.Close(this, &CPlomEqList::ColorChanged);
  EditColor();
}

void CPlomEqList::EditAddress(size_t unit, uint32_t base) {
  const CEqInstrument* instrument = m_set.Instrument(unit);
  if (!instrument) return;
  const uint16_t moved = m_values.MoveInstrument(this, unit, base, m_pass_through);
  // A result of 0 ends the edit before the driver or the strips are touched.
  if (moved == 0) return;
  // The slot table depends on where the instruments lie, so it is rebuilt at once after a move and
  // not through the timer.
  SetUpDriver();
  m_driver.SetGenerated(moved, m_set.Footprint(), m_values.Frame());
  UpdateAllCells();
}

// The prototype cell stands for the strips, which share one layout. A column of 500 in a viewport
// of 300 can scroll by 200; one that fits gives 0, as does a missing prototype.
int32_t CPlomEqList::MaxScrollOffsetY() {
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  if (!cell) return 0;
  const auto strip = static_cast<int32_t>(cell->Viewport().Frame().Height());
  const int32_t content = cell->Controls().PrefHeight(static_cast<int32_t>(cell->Viewport().Frame().Width()));
  return std::max(0, content - strip);
}

// The offset is shared by the strips and applied when LoadCell reloads them. No message goes to
// the parent from here, so a caller whose scroll bar must follow sends CPlomEqList_View itself, as
// ScrollRowOffset does.
void CPlomEqList::SetScrollOffsetY(int32_t offset) {
  offset = std::clamp(offset, 0, MaxScrollOffsetY());
  if (offset == m_scroll_y) return;
  m_scroll_y = offset;
  UpdateAllCells();
}

void CPlomEqList::ShowControl(CEqUnitCell& cell, size_t control) {
  const LPane* pane = cell.ControlPane(control);
  if (!pane) return;
  const CLRect at = pane->Frame();  // in the column, whose top is the offset above the strip's
  const int32_t shown = RowOffsetPage();
  int32_t offset = m_scroll_y;
  // With a page of 100 and offset 0, a control from 150 to 180 moves the offset to 80, just enough
  // to show its lower edge. The top is tested second so that it wins for a control taller than the
  // page.
  if (at.bottom > offset + shown) offset = at.bottom - shown;
  if (at.top < offset) offset = at.top;
  if (offset == m_scroll_y) return;
  ScrollRowOffset(offset);
}

int32_t CPlomEqList::RowOffsetPage() {
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  return cell ? static_cast<int32_t>(cell->Viewport().Frame().Height()) : 0;
}

void CPlomEqList::ScrollRowOffset(int32_t offset) {
  SetScrollOffsetY(offset);
  LMessage(CPlomEqList_View, this, Parent()).Send();
}

void CPlomEqList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // Cells are as high as the list, so a new height goes on to them; a height of 0, as in a
  // collapsed window, leaves the old size.
  if (old_frame.Height() != Frame().Height() && Frame().Height() > 0)
    SetCellSize(CellWidth(), static_cast<int32_t>(Frame().Height()));
  // A taller list has less to scroll, so an offset valid before may now lie past the end.
  if (m_scroll_y > MaxScrollOffsetY()) {
    m_scroll_y = MaxScrollOffsetY();
    UpdateAllCells();
  }
  LMessage(CPlomEqList_View, this, Parent()).Send();
}

void CPlomEqList::ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) {
  // Activity matters just for selected strips: filled background in the active list, outline in an
  // inactive one.
  const uint8_t state = !selected ? 0 : IsActive() ? 2 : 1;
  ApplyCellBackground(frame, state == 2);
  if (auto* cell = dynamic_cast<CEqUnitCell*>(&frame)) cell->SetHighlight(state);
  (void)position;
}

int32_t CPlomEqList::CellSizePolicy(int32_t& width, int32_t& height) {
  (void)width;
  (void)height;
  return 2;  // the prototype's width, the list's height
}

int32_t CPlomEqList::StripTop() {
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  return cell ? cell->Viewport().Frame().top : 0;
}

int32_t CPlomEqList::ControlBaseline(size_t index) {
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  LPane* pane = cell ? cell->ControlPane(index) : nullptr;
  if (!pane) return -1;
  constexpr int32_t kBaselineHint = -12;  // the text baseline at the pane's height
  // The frames are nested, so their tops add up: a viewport at 40, a column at 0, a pane at 30 and
  // a baseline 14 below its top give 84. The result is -1 when the control has no pane.
  return cell->Viewport().Frame().top + cell->Controls().Frame().top + pane->Frame().top +
         pane->PrefHeight(kBaselineHint);
}

int32_t CPlomEqList::HeaderHeight() {
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  return cell ? cell->Address().Frame().top + cell->Address().PrefHeight(0) : 0;
}

std::pair<int32_t, int32_t> CPlomEqList::ControlAt(CLPoint point) {
  if (CellWidth() <= 0 || CellHeight() <= 0) return {-1, -1};
  // Scrolled-off columns are added back: with cells 80 wide and first column 2, x = 100 becomes
  // 260, which is column 3 and 20 into its cell.
  const CLPoint at{point.x + FirstColumn() * CellWidth(), point.y};
  const int32_t column = at.x / CellWidth();
  // Negative x needs its own test, because integer division turns -5 / 80 into column 0.
  if (at.x < 0 || at.y < 0 || at.y >= CellHeight() || column >= Columns()) return {-1, -1};
  auto* cell = static_cast<CEqUnitCell*>(PrototypeCell());
  if (!cell) return {-1, -1};
  const CLPoint inside{at.x - column * CellWidth() - cell->Viewport().Frame().left - cell->Controls().Frame().left,
                       at.y - cell->Viewport().Frame().top - cell->Controls().Frame().top};
  for (size_t i = 0; i < cell->ControlPaneCount(); ++i) {
    const LPane* pane = cell->ControlPane(i);
    if (pane && pane->Frame().Contains(inside)) return {static_cast<int32_t>(i), column};
  }
  // Inside a strip but on no control, the column is still reported; outside the strips both
  // numbers are -1.
  return {-1, column};
}

std::pair<int32_t, int32_t> CPlomEqList::FocusedControl() {
  CLPoint focus;
  if (!GetFocusCell(focus) || focus.x < 0 || focus.x >= Columns()) return {-1, -1};
  const CellRef ref(*this, focus, true);
  auto* cell = dynamic_cast<CEqUnitCell*>(ref.Frame());
  // Getting the prototype here means the focused column has no live cell, so the column is known
  // but no control.
  if (!cell || cell == PrototypeCell()) return {-1, focus.x};
  // The field the cell's chain of focused children ends in.
  LPane* focused = cell;
  // Each frame knows just its direct focused child, so the walk goes down until it meets a pane
  // that is no frame or a frame without one. If it never leaves the cell, no control has the
  // focus.
  while (auto* frame = dynamic_cast<LFrame*>(focused)) {
    if (!frame->FocusedChild()) break;
    focused = frame->FocusedChild();
  }
  return {focused == cell ? -1 : cell->ControlOf(focused), focus.x};
}

void CPlomEqList::NewInputFrame(const CDmxFrame& frame) {
  // The units are found against the old levels and refreshed once the list
  // holds the new ones: a live strip loads its values as it is refreshed.
  std::vector<size_t> changed;
  const uint32_t footprint = m_set.Footprint();
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
    const uint32_t base = m_set.Instrument(u)->Base();
    // The second condition keeps an instrument near the end of the frame from reading past it. One
    // differing slot is enough to mark the unit.
    for (uint32_t k = 0; k < footprint && base + k < CDmxFrame::kMaxLength; ++k) {
      if (frame.LevelAt(base + k) != m_values.Frame().LevelAt(base + k)) {
        changed.push_back(u);
        break;
      }
    }
  }
  // The levels go straight into the strips' frame, with no push to the driver from here. The
  // length is set again afterwards so that the frame spans the full range whatever the input's
  // length.
  m_values.Frame().Assign(frame);
  m_values.Frame().SetLength(CDmxFrame::kMaxLength);
  BatchScope batch(*this);
  for (const size_t unit : changed) RefreshUnit(unit);
}

LMessage CPlomEqList::Handle(const LMessage& in) {
  if (in.Is(LTimer_Expire) && in.Origin() == &m_setup_timer) {
    // Only the table: the generated levels may meanwhile belong to a
    // playing scene, which a push of the strips' frame would undo.
    RebuildSlotTable();
    return LMessage::Empty();
  }
  // These arrive while their origin is being destroyed, so they go to the base class before the
  // casts and the cell search below look at it.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(LMouse_Wheel) && LMouseState::Instance()) {
    // A positive wheel delta moves towards the top: offset 100 and delta 30 give 70, and
    // SetScrollOffsetY holds the result within range.
    SetScrollOffsetY(m_scroll_y - LMouseState::Instance()->WheelDeltaY());
    LMessage(CPlomEqList_View, this, Parent()).Send();
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    auto* const bar = dynamic_cast<LMenuBar*>(in.Origin());
    // The command is enabled here, but the message still goes on so that the base class can ready
    // its own commands.
    if (bar && !SelectedUnits().empty()) bar->EnableCommand(LStdCmd_Delete);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(LStdCmd_Delete) && !SelectedUnits().empty()) {
      DeleteUnits();
      return LMessage::Empty();
    }
  }
  CLPoint position;
  auto* cell = dynamic_cast<CEqUnitCell*>(FindCellOf(in.Origin(), &position));
  // The cell search can yield a position without an instrument behind it, and the code below uses
  // the column as an index into the set.
  if (cell && position.x >= 0 && static_cast<size_t>(position.x) < m_set.InstrumentCount()) {
    const auto unit = static_cast<size_t>(position.x);
    if (in.Is(CNumVol_Fix) && in.Origin() == &cell->Address()) {
      // Negative values are raised to 0 before the cast to unsigned, which would otherwise turn
      // them into huge addresses.
      EditAddress(unit, static_cast<uint32_t>(std::lround(std::max(cell->Address().GetValue(), 0.0f))));
      return LMessage::Empty();
    }
    if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
      m_set.SetInstrumentName(this, unit, cell->Name().GetText());
      return LMessage::Empty();
    }
    const int32_t control = cell->ControlOf(in.Origin());
    // A control that takes the focus (the keyboard's Tab) scrolls into view.
    if (control >= 0 && in.Is(LPane_Focus)) ShowControl(*cell, static_cast<size_t>(control));
    if (control >= 0) {
      int32_t dmx = 0;
      // The profile decides whether the message carries a value for this kind of control. Once it
      // does, the message ends here even if the control has no entry to store it in; other
      // messages, the focus one included, go on to the base class.
      if (m_profile.TakeValue(static_cast<size_t>(control), in, dmx)) {
        const int32_t entry = EntryOfControl(static_cast<size_t>(control));
        if (entry >= 0) EditValue(static_cast<size_t>(entry), unit, static_cast<uint32_t>(std::max(dmx, 0)));
        return LMessage::Empty();
      }
    }
  }
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CPlomEqList::CreateCell() { return std::make_unique<CEqUnitCell>(this, m_profile); }

void CPlomEqList::SetCompact(bool compact) {
  if (compact == m_compact) return;
  // The full height has to be measured before the flag changes, since FullHeight returns this
  // stored value as soon as the list is compact.
  if (compact) m_full_height = FullHeight();
  m_compact = compact;
  ReleaseCells();
  PrepareAllCells();
  // The width is asked for after the cells have been prepared, so that it reflects the new layout.
  const int32_t width = PrefWidth(0);
  SetCellSize(width, static_cast<int32_t>(Frame().Height()));
  if (m_scroll_y > MaxScrollOffsetY()) m_scroll_y = MaxScrollOffsetY();
  UpdateAllCells();
  LMessage(CPlomEqList_View, this, Parent()).Send();
}

int32_t CPlomEqList::FullHeight() {
  if (m_compact) return m_full_height;
  return PrefHeight(0);
}

void CPlomEqList::PrepareCell(CCellFrame& frame) {
  auto& cell = static_cast<CEqUnitCell&>(frame);
  cell.SetCompact(m_compact);
  cell.SetShowNumbers(m_show_numbers);
  cell.SetShowNames(m_set.Common());
  // Number and address exclude each other, while the name depends on the set alone.
  cell.Number().ChangeState(m_show_numbers ? LPaneState::kShow : LPaneState::kHide);
  cell.Address().ChangeState(m_show_numbers ? LPaneState::kHide : LPaneState::kShow);
  cell.Name().ChangeState(m_set.Common() ? LPaneState::kShow : LPaneState::kHide);
  for (size_t i = 0; i < m_profile.ControlCount(); ++i) {
    LPane* pane = cell.ControlPane(i);
    if (!pane) continue;
    const bool two_slot = m_profile.ControlChannelCount(i) >= 2;
    // Value formats per the window's display mode; one-slot controls keep theirs.
    const uint32_t format = two_slot ? (m_display_mode == 1 ? 2u : m_display_mode == 2 ? 1u : 0u) : 0u;
    m_profile.SetDisplay(i, pane, format);
  }
  CCellListPane::PrepareCell(frame);
}

bool CPlomEqList::LoadCell(CCellFrame& frame, CLPoint position) {
  // Columns and instruments can briefly disagree during a change, so a position without an
  // instrument is refused before the set is indexed.
  if (position.y != 0 || position.x < 0 || static_cast<size_t>(position.x) >= m_set.InstrumentCount()) return false;
  const auto unit = static_cast<size_t>(position.x);
  auto& cell = static_cast<CEqUnitCell&>(frame);
  const CEqInstrument& instrument = *m_set.Instrument(unit);
  if (m_show_numbers) {
    cell.Number().SetText(FormatULong(static_cast<uint32_t>(unit + 1)).View());
  } else {
    // The range depends on the footprint and is set before the value, so that the new address
    // meets the current limits.
    cell.Address().SetRange(static_cast<float>(CEqUnitValues::LowestAddress()),
                            static_cast<float>(CEqUnitValues::HighestAddress(m_set.Footprint())), 1.0f);
    cell.Address().SetTextStyle(NumberFont(instrument.Conflict()));
    cell.Address().SetValue(static_cast<float>(instrument.Base()));
  }
  cell.Viewport().SetOffset({0, m_scroll_y});
  // Typing in the name field comes back here through SetInstrumentName and the renamed notice. The
  // comparison keeps that round trip from setting the text again under the user's cursor.
  if (m_set.Common() && cell.Name().GetText() != instrument.Name().View()) cell.Name().SetText(instrument.Name().View());
  for (size_t i = 0; i < m_profile.ControlCount(); ++i) {
    const int32_t entry = EntryOfControl(i);
    LPane* pane = cell.ControlPane(i);
    // A control without an entry has no stored level, so its pane is left as it is.
    if (entry < 0 || !pane) continue;
    m_profile.ShowValue(i, pane, static_cast<int32_t>(m_values.Value(unit, static_cast<size_t>(entry))));
  }
  return true;
}

void CPlomEqList::HeardSet(void* context, uint32_t code, int32_t /*a*/, int32_t b, int32_t /*c*/, int32_t /*d*/) {
  auto* self = static_cast<CPlomEqList*>(context);
  // Instrument indices change: an edit after this never merges with one before.
  if (code == kEqInstrumentAdded || code == kEqInstrumentRemoved || code == kEqInstrumentsReordered)
    self->m_values.BreakMerge();
  switch (code) {
    case kEqInstrumentAdded:
      // Live cells are tied to their column numbers, so they are released before the columns
      // shift. The slot table waits for the timer and is rebuilt after the edit, not in the middle
      // of it.
      self->ReleaseCells();
      self->InsertColumns(b, 1);
      self->m_setup_timer.Start(kSetupDelayMs);
      break;
    case kEqInstrumentRemoved:
      self->ReleaseCells();
      self->RemoveColumns(b, 1);
      self->m_setup_timer.Start(kSetupDelayMs);
      break;
    case kEqInstrumentsReordered:
      // The selection names positions, not instruments, and after a reorder would point at
      // different ones.
      self->ClearSelection();
      self->ReleaseCells();
      self->UpdateAllCells();
      self->m_setup_timer.Start(kSetupDelayMs);
      break;
    case kEqConflictsChanged:
      self->UpdateAllCells();
      break;
    case kEqInstrumentRenamed:
      self->RefreshUnit(static_cast<size_t>(std::max(b, 0)));
      break;
    case kEqCommonChanged:
      self->PrepareAllCells();
      self->UpdateAllCells();
      // Showing or hiding the names can change the size the strips ask for, so the parent is told
      // to consider it again.
      LMessage(LPane_Pref, self, self->Parent()).Send();
      break;
    default:
      break;
  }
}

void CPlomEqList::HeardMerge(void* context, LRecChange& change) {
  if (!change.record) return;
  // Of the changes under the merge owner, just these two record types affect the slot table. They
  // start the timer too, so the table is rebuilt after the edit and not during it.
  if (change.record->Is(kEqMergeClass, kEqMergeControlType) || change.record->Is(kEqMergeClass, kEqMergeSetType))
    static_cast<CPlomEqList*>(context)->m_setup_timer.Start(kSetupDelayMs);
}

// ---- Instrument number row

CEqInstCell::CEqInstCell(CCellListPane* list) : CCellFrame(list), m_text(this, this) {
  m_text.SetFont(NumberFont(false));
  m_text.SetAlignment(platform::TextAlign::kCenter);
  LStrListResRef layout;
  layout.Open(LResKey(kEqInstCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqInstCell::~CEqInstCell() = default;

CEqInstList::CEqInstList(LHandler* owner, LPane* parent, CEqScnSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false), m_set(set) {
  SetBackColor(LColorSpec::FromIndex(kListBackIndex));
  InsertRows(0, 1);
  InsertColumns(0, static_cast<int32_t>(m_set.InstrumentCount()));
  PrototypeCell();
  m_set.AddListener(this, &CEqInstList::HeardSet);
}

// The set holds this list as a bare pointer, so the listener must go before the list does.
CEqInstList::~CEqInstList() { m_set.RemoveListener(this, &CEqInstList::HeardSet); }

void CEqInstList::SetShowNumbers(bool numbers) {
  if (m_show_numbers == numbers) return;
  m_show_numbers = numbers;
  ReleaseCells();
  UpdateAllCells();
}

std::unique_ptr<CCellFrame> CEqInstList::CreateCell() { return std::make_unique<CEqInstCell>(this); }

bool CEqInstList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || position.x < 0 || static_cast<size_t>(position.x) >= m_set.InstrumentCount()) return false;
  const auto unit = static_cast<size_t>(position.x);
  // The first instrument at address 17 shows as 1 with numbers on and as 17 with them off.
  const uint32_t shown = m_show_numbers ? static_cast<uint32_t>(unit + 1) : m_set.Instrument(unit)->Base();
  static_cast<CEqInstCell&>(frame).Text().SetText(FormatULong(shown).View());
  return true;
}

void CEqInstList::ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) {
  CCellListPane::ApplyCellLook(frame, position, selected);
  const bool lit = selected && IsActive();
  // The text turns light just where the selection is drawn in an active list; the base class has
  // set the rest of the look before.
  static_cast<CEqInstCell&>(frame).Text().SetColor(LColorSpec::FromIndex(lit ? kLightTextIndex : kPlainTextIndex));
}

void CEqInstList::SetSelectionV(const CLRegion& region) {
  CCellListPane::SetSelectionV(region);
  // The message goes out after the base class has taken the region, so the parent reads the new
  // selection when it hears of it.
  LMessage(CEqInstList_UserSel, this, Parent()).Send();
}

void CEqInstList::HeardSet(void* context, uint32_t code, int32_t /*a*/, int32_t b, int32_t /*c*/, int32_t /*d*/) {
  auto* self = static_cast<CEqInstList*>(context);
  switch (code) {
    case kEqInstrumentAdded:
      self->InsertColumns(b, 1);
      break;
    case kEqInstrumentRemoved:
      self->RemoveColumns(b, 1);
      break;
    // A move matters here because the cell may show the address; with numbers on, the reload gives
    // the same text again.
    case kEqInstrumentMoved:
      self->UpdateCell({b, 0});
      break;
    case kEqInstrumentsReordered:
      self->ReleaseCells();
      self->UpdateAllCells();
      break;
    default:
      break;
  }
}
