/*
 * Edits one identifier's MIDI map in a scrolling list of name, coarse and fine fields. The list
 * looks the map up in CEqMidiCtl by identifier each time it counts rows or loads a cell, and keeps
 * no pointer to the entries. An edited field goes to SetController, after which its cell is loaded
 * again from the map. The window restores the kept view at the end of its construction and from
 * then on reports its place and first row through KeepView.
 */
#include "equipment/midi/eq_midi_map_win.h"

#include <algorithm>
#include <cmath>

#include "equipment/midi/eq_midi_ctl.h"
#include "foundation/res/res_chain.h"
#include "platform/windows/window_style.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"
#include "ui/windows/window.h"

namespace {

LWindowSpec MapWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

// The comparisons are strict, so a rectangle without width or height counts as no place.
bool IsValidPlace(const CLRect& place) noexcept { return place.right > place.left && place.bottom > place.top; }

}  // namespace

// ---- Cell

CEqMidiMapCell::CEqMidiMapCell(CCellListPane* list)
    : CCellFrame(list), m_name(this, this), m_coarse(this, this, 0, 0), m_fine(this, this, 0, 0) {
  m_name.SetFont(LFont(platform::FontKind::kSmallSystem));
  // Both fields start at -1, the value for no controller, and end at 95.
  m_coarse.SetRange(-1, CEqMidiCtl::kControllers - 1, 1);
  m_fine.SetRange(-1, CEqMidiCtl::kControllers - 1, 1);
  // Saved before SetFineActive can grey the field, so that the field's own colour can be put back.
  m_text_color = m_fine.TextColor();
  LStrListResRef layout;
  layout.Open(LResKey(kEqMidiMapCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqMidiMapCell::~CEqMidiMapCell() = default;

void CEqMidiMapCell::SetFineActive(bool active) {
  m_fine.ChangeState(active ? LPaneState::kEnable : LPaneState::kDisable);
  m_fine.SetTextColor(active ? m_text_color : LColorSpec::FromRGB(0x9c, 0x9c, 0x9c));
}

// ---- List

CEqMidiMapList::CEqMidiMapList(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid)
    : CCellListPane(owner, parent, LListSelTracker::kModeSingle, false, false), m_control(control), m_eqid(eqid) {
  // The single column is made once here; ShowMap only adds and removes rows.
  InsertColumns(0, 1);
  PrototypeCell();
  ShowMap();
}

CEqMidiMapList::~CEqMidiMapList() = default;

void CEqMidiMapList::ShowMap() {
  // Null when the controller has no map for the identifier; the list is then emptied.
  const std::vector<SEqMidiMapEntry>* entries = m_control.GetMap(m_eqid);
  const auto count = static_cast<int32_t>(entries ? entries->size() : 0);
  BatchScope batch(*this);
  // Rows change at the end only: 5 rows for 3 entries remove 2 from row 3 on, 2 rows for 3 entries
  // insert 1 at row 2. The rows that stay may show old values, hence the update of all cells.
  if (Rows() > count) RemoveRows(count, Rows() - count);
  if (Rows() < count) InsertRows(Rows(), count - Rows());
  UpdateAllCells();
}

std::unique_ptr<CCellFrame> CEqMidiMapList::CreateCell() { return std::make_unique<CEqMidiMapCell>(this); }

bool CEqMidiMapList::LoadCell(CCellFrame& frame, CLPoint position) {
  const std::vector<SEqMidiMapEntry>* entries = m_control.GetMap(m_eqid);
  // The negative test stands before the cast to size_t, which would turn -1 into a huge index.
  if (!entries || position.y < 0 || static_cast<size_t>(position.y) >= entries->size()) return false;
  const SEqMidiMapEntry& entry = (*entries)[static_cast<size_t>(position.y)];
  // Holds because CreateCell makes no other kind of cell.
  auto& cell = static_cast<CEqMidiMapCell&>(frame);
  cell.Name().SetText(entry.name);
  cell.Coarse().SetValue(entry.coarse);
  cell.Fine().SetValue(entry.fine);
  cell.SetFineActive(entry.wide);
  return true;
}

LMessage CEqMidiMapList::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    CLPoint position;
    auto* cell = static_cast<CEqMidiMapCell*>(FindCellOf(in.Origin(), &position));
    const bool fine = cell && in.Origin() == &cell->Fine();
    // A fixed field that is neither the coarse nor the fine one of a cell goes on to the base
    // class.
    if (cell && (fine || in.Origin() == &cell->Coarse())) {
      CNumVol& field = fine ? cell->Fine() : cell->Coarse();
      const auto value = static_cast<int32_t>(std::lround(field.Clamp(field.GetValue())));
      m_control.SetController(m_eqid, static_cast<size_t>(position.y), fine, value);
      UpdateCell(position);  // shows what the map holds (held to -1..95)
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

// ---- Window

CEqMidiMapWin::CEqMidiMapWin(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid)
    : LFrame(owner, parent, MapWinSpec()),
      m_control(control),
      m_eqid(eqid),
      m_title(this, this),
      m_heads{{LTextPane(this, this), LTextPane(this, this), LTextPane(this, this)}},
      m_scroll(this, this, LScrollFrame::kVerticalBar, false) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  // Made here rather than in the initialiser list, so m_list is still null while the members are
  // built; the two variable setters below allow for that.
  m_list = std::make_unique<CEqMidiMapList>(&m_scroll, &m_scroll, m_control, m_eqid);
  m_scroll.SetContent(m_list.get());
  std::string title(m_texts.GetString(0).View());
  if (const size_t at = title.find("%0"); at != std::string::npos) title.replace(at, 2, m_eqid);
  SetTitle(title);
  m_title.SetText(m_eqid);
  for (size_t i = 0; i < m_heads.size(); ++i) m_heads[i].SetText(m_texts.GetString(1 + static_cast<uint32_t>(i)).View());
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // The kept view: the last map window's place, and its scroll position
  // when it showed this identifier. Until it is applied, the placing above
  // must not overwrite it.
  const SEqMidiMapView kept = m_control.MapView();
  if (IsValidPlace(kept.place)) SetWindowContentRect(kept.place);
  if (kept.eqid == m_eqid) m_scroll.ScrollToRow(kept.first_row);
  // From here on KeepView reports; anything it was asked to keep earlier was dropped.
  m_ready = true;
}

CEqMidiMapWin::~CEqMidiMapWin() {
  // m_list is declared after m_scroll and would be destroyed before it. Taking the list out first
  // leaves the frame no pointer to a destroyed pane.
  m_scroll.SetContent(nullptr);
  m_list.reset();
}

void CEqMidiMapWin::ShowMap() { m_list->ShowMap(); }

SEqMidiMapView CEqMidiMapWin::View() const { return {WindowContentRect(), m_eqid, m_list->FirstRow()}; }

void CEqMidiMapWin::KeepView() {
  if (m_ready) m_control.KeepMapView(View());
}

LMessage CEqMidiMapWin::Handle(const LMessage& in) {
  if (in.Is(LListNavi_Navi) && in.Origin() == &m_scroll) {
    KeepView();
    return LMessage::Empty();
  }
  // Unlike the scroll message above, this one is passed on to LFrame after the view is kept.
  if (in.Is(LWindow_Place) && Window() && in.Origin() == Window()) KeepView();
  return LFrame::Handle(in);
}

void CEqMidiMapWin::SetLayoutVars(LLayoutCalc& calc) {
  LFrame::SetLayoutVars(calc);
  calc.SetVar("cells", m_list ? m_list->Rows() : 0);
  // Without a list or a positive cell height "rowh" is not set here, so no zero height reaches the
  // layout.
  if (m_list && m_list->CellHeight() > 0) calc.SetVar("rowh", m_list->CellHeight());
}

// Gives the script engine the same two variables as SetLayoutVars gives the calculator; change
// both together.
void CEqMidiMapWin::SetEngineVars(LLayoutScript& engine) {
  LFrame::SetEngineVars(engine);
  engine.SetVar("cells", m_list ? m_list->Rows() : 0);
  if (m_list && m_list->CellHeight() > 0) engine.SetVar("rowh", m_list->CellHeight());
}
