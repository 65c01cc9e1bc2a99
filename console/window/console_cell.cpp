/*
 * Builds a list cell out of a number, a mode text, two fader frames, a name and a frame with four
 * time edits, placed by layout resources. The constructor sets up the panes before it loads the
 * live layout. SectionOf and TimeEditOf lead from a handler back to the part of the cell it
 * belongs to, and SetEngineVars tells the layout script whether separate fade times are on.
 */
#include "console/window/console_cell.h"

#include "foundation/res/str_list_res.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/lists/cell_list.h"

namespace {

constexpr char kConsoleCellLayout[] = "CSLCELL";
constexpr char kTimesLayout[] = "CSLSEPF";
constexpr float kTimeStep = 0.1f;
constexpr float kTimeInitial = 1.0f;

// Returns the opened layout by value so that the constructor can pass it straight to m_times in
// its initialiser list.
LStrListResRef TimesLayout() {
  LStrListResRef layout;
  layout.Open(kTimesLayout, nullptr, kResTypeLayout);
  return layout;
}

}  // namespace

CConsoleCell::CConsoleCell(CCellListPane* list)
    : CCellFrame(list),
      m_number(this, this),
      m_mode(this, this, CTextSlot::kNoBorder),
      m_separator_top(this),
      m_fader0(this),
      m_separator_faders(this),
      m_fader1(this),
      m_times(this, TimesLayout(), true),
      // The times frame owns its edits: a pane joins the children of its owner,
      // which lays it out and measures it.
      m_time_edits{{{&m_times, &m_times, 1, 0},
                    {&m_times, &m_times, 1, 0},
                    {&m_times, &m_times, 1, 0},
                    {&m_times, &m_times, 1, 0}}},
      m_name(this, this),
      m_separator_side(this) {
  LFont number_font(platform::FontKind::kUserFixedPitch);
  number_font.WithTrait(LFont::kBold);
  m_number.SetFont(number_font);
  m_number.SetAlignment(platform::TextAlign::kCenter);
  m_mode.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_mode.SetAlignment(platform::TextAlign::kCenter);
  // The four edits start alike, at 1.0 in steps of 0.1; the range is set before the value.
  for (CMonitorNumVol& edit : m_time_edits) {
    edit.SetRange(0.0f, kTimeMax, kTimeStep);
    edit.SetValue(kTimeInitial);
  }
  LStrListResRef layout;
  layout.Open(kConsoleCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CConsoleCell::~CConsoleCell() = default;

int32_t CConsoleCell::SectionOf(const LHandler* handler) const noexcept {
  for (int32_t section = 0; section < 2; ++section) {
    const CConsoleFaderFrame& fader = section == 0 ? m_fader0 : m_fader1;
    if (LHandler::IsInChain(this, handler, &fader)) return section;
  }
  return -1;
}

// Compares addresses only, so a handler inside an edit gives -1, as does null. SectionOf asks
// about the handler chain instead.
int32_t CConsoleCell::TimeEditOf(const LHandler* handler) const noexcept {
  for (uint32_t edit = 0; edit < kTimeEdits; ++edit) {
    if (handler == &m_time_edits[edit]) return static_cast<int32_t>(edit);
  }
  return -1;
}

void CConsoleCell::SetEngineVars(LLayoutScript& engine) {
  // The base class sets its own variables first; "sepfade" is added as 1 or 0.
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("sepfade", m_separate_fade ? 1 : 0);
}
