#include "equipment/midi/eq_midi_map_win.h"

#include <algorithm>
#include <cmath>

#include "equipment/midi/eq_midi_ctl.h"
#include "foundation/res/res_chain.h"
#include "platform/windows/window_style.h"
#include "ui/windows/window.h"

namespace {

constexpr int32_t kRowGap = 4;     // pixels between rows
constexpr int32_t kMargin = 12;    // under the last row
constexpr int32_t kFieldWidth = 56;

LWindowSpec MapWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowTitled | kWindowClosable, kWindowLevelNormal));
}

}  // namespace

CEqMidiMapWin::CEqMidiMapWin(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid)
    : LFrame(owner, parent, MapWinSpec()),
      m_control(control),
      m_eqid(eqid),
      m_title(this, this),
      m_heads{{LTextPane(this, this), LTextPane(this, this), LTextPane(this, this)}} {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  std::string title(m_texts.GetString(0).View());
  if (const size_t at = title.find("%0"); at != std::string::npos) title.replace(at, 2, m_eqid);
  SetTitle(title);
  m_title.SetText(m_eqid);
  for (size_t i = 0; i < m_heads.size(); ++i) m_heads[i].SetText(m_texts.GetString(1 + static_cast<uint32_t>(i)).View());
  SetBounds(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  ShowMap();
}

CEqMidiMapWin::~CEqMidiMapWin() = default;

void CEqMidiMapWin::ShowMap() {
  const std::vector<SEqMidiMapEntry>* entries = m_control.GetMap(m_eqid);
  const size_t count = entries ? entries->size() : 0;
  while (m_rows.size() > count) m_rows.pop_back();
  while (m_rows.size() < count) {
    auto row = std::make_unique<Row>(this);
    row->coarse.SetRange(-1, CEqMidiCtl::kControllers - 1, 1);
    row->fine.SetRange(-1, CEqMidiCtl::kControllers - 1, 1);
    m_rows.push_back(std::move(row));
  }
  for (size_t i = 0; i < count; ++i) {
    const SEqMidiMapEntry& entry = (*entries)[i];
    Row& row = *m_rows[i];
    row.name.SetText(entry.name);
    row.coarse.SetValue(entry.coarse);
    row.fine.SetValue(entry.fine);
    row.fine.ChangeState(entry.wide ? LPaneState::kEnable : LPaneState::kDisable);
  }
  PlaceRows();
}

void CEqMidiMapWin::PlaceRows() {
  int32_t y = 0;
  for (const LTextPane& head : m_heads) y = std::max(y, head.Frame().bottom);
  y += kRowGap;
  for (auto& row : m_rows) {
    const int32_t name_height = row->name.PrefHeight(0);
    const int32_t height = std::max(row->coarse.PrefHeight(0), name_height);
    const CLRect& name_head = m_heads[0].Frame();
    const CLRect& coarse_head = m_heads[1].Frame();
    const CLRect& fine_head = m_heads[2].Frame();
    const int32_t name_top = y + (height - name_height) / 2;
    row->name.SetFrame({name_head.left, name_top, coarse_head.left - kRowGap, name_top + name_height});
    row->coarse.SetFrame({coarse_head.left, y, coarse_head.left + kFieldWidth, y + height});
    row->fine.SetFrame({fine_head.left, y, fine_head.left + kFieldWidth, y + height});
    y += height + kRowGap;
  }
  const CLRect content = WindowContentRect();
  const int32_t wanted = y + kMargin;
  if (content.Height() < wanted) SetWindowContentRect({content.left, content.top, content.right, content.top + wanted});
}

LMessage CEqMidiMapWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
      Row& row = *m_rows[i];
      const bool fine = in.Origin() == &row.fine;
      if (!fine && in.Origin() != &row.coarse) continue;
      CNumVol& field = fine ? row.fine : row.coarse;
      m_control.SetController(m_eqid, i, fine, static_cast<int32_t>(std::lround(field.Clamp(field.GetValue()))));
      return LMessage::Empty();
    }
  }
  return LFrame::Handle(in);
}
