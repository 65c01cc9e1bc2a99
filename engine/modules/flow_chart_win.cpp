/*
 * Runs the window around the flow list: its menu commands, floating level, layout and saved
 * position. Messages go first to the signal commands, then to the window's own cases, and
 * otherwise to the base frame. The list supplies the focused flow and the column count; a changed
 * count triggers a new layout request, and a moved focus is passed on to the signal commands. The
 * floating state is not cached but read from the application settings each time.
 */
#include "engine/modules/flow_chart_win.h"

#include <array>

#include "engine/modules/flow_signal_cmds.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/module_win.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "platform/windows/window_style.h"
#include "ui/layout/layout_calc.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr std::string_view kStringsName = "FLWCWIN";
constexpr std::string_view kLayoutName = "FLWCWIN";
constexpr std::string_view kMenuBarName = "FLOW";
constexpr uint32_t kTitleString = 0;
constexpr uint32_t kCreateString = 1;
constexpr uint32_t kFloatString = 2;

}  // namespace

CFlowChartWin::CFlowChartWin(LHandler* owner, CModuleMgr& manager)
    : LFrame(owner, nullptr, ModuleWindowSpec(owner, LResKey(LStr(kMenuBarName)))), m_manager(manager) {
  m_strings.Open(LResKey(LStr(kStringsName)), nullptr, kResTypeStrings);
  m_list = std::make_unique<CFlowList>(this, manager);
  SetBackground(LColorSpec::FromIndex(1));
  const LStr title = m_strings.GetString(kTitleString);
  // A missing or empty title string falls back to a fixed title.
  SetTitle(title.IsEmpty() ? std::string_view("Flow Chart") : title.View());
  SetWindowContentRect(kDefaultPlace);
  LStrListResRef layout;
  layout.Open(LResKey(LStr(kLayoutName)), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kPasses);
  // Without a layout resource nothing places the list, so it is given the whole window area here
  // and again in FrameChanged.
  if (!HasLayout()) m_list->SetFrame(LocalArea());
  // Recorded before laying out, so a list change with the same number of columns does not ask for
  // another layout.
  m_laid_columns = m_list->Columns();
  Relayout();
  m_signals = std::make_unique<CFlowSignalCmds>(*this, manager, [this] { return FocusedFlow(); });
  ApplyFloating();
}

CFlowChartWin::~CFlowChartWin() {
  // The signal commands hold a callback that reads m_list, so they go before the list does.
  m_signals.reset();
  m_list.reset();
}

int32_t CFlowChartWin::FocusedFlow() const { return m_list->FocusedFlow(); }

bool CFlowChartWin::IsFloating() {
  const CAppSettings* const settings = CAppSettings::Instance();
  return settings && settings->GetInt(kFloatingKey) != 0;
}

void CFlowChartWin::ApplyFloating() {
  if (LWindow* const window = Window()) {
    window->SetLevel(IsFloating() ? platform::kWindowLevelFloating : platform::kWindowLevelNormal);
  }
  SelectWindow();
}

// The list may not exist yet when the variables are asked for; "cols" is then 0.
void CFlowChartWin::SetLayoutVars(LLayoutCalc& calc) { calc.SetVar("cols", m_list ? m_list->Columns() : 0); }

LMessage CFlowChartWin::Handle(const LMessage& in) {
  // Null until the end of the constructor and again during destruction, while messages may still
  // arrive.
  if (m_signals && m_signals->Handle(in)) return LMessage::Empty();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* const bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      bar->EnableCommand(CAppCmd_Create, m_strings.GetString(kCreateString).View());
      bar->EnableCommand(CAppCmd_FlowWin, m_strings.GetString(kFloatString).View());
      if (IsFloating()) bar->CheckCommand(CAppCmd_FlowWin);
    }
  } else if (in.Is(LMenuItem_Selected)) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(CAppCmd_Create)) {
      const int32_t focused = FocusedFlow();
      // With three flows and the focus on column 1 the new flow goes in at 1; with no focus it
      // goes in at 3, the end.
      m_manager.AddInterface(focused >= 0 ? static_cast<size_t>(focused) : m_manager.FlowCount());
      return LMessage::Empty();
    }
    if (item && item->HasCommand(CAppCmd_FlowWin)) {
      if (CAppSettings* const settings = CAppSettings::Instance()) {
        // Without settings nothing is stored and IsFloating stays false, so the window keeps the
        // normal level.
        settings->SetInt(kFloatingKey, IsFloating() ? 0 : 1);
      }
      ApplyFloating();
      return LMessage::Empty();
    }
  } else if (in.Is(LPane_ReqFocus) && in.Origin() == m_list.get()) {
    // The focus moved to another flow's column: the signal panel follows.
    const LMessage out = LFrame::Handle(in);
    if (m_signals) m_signals->FocusMoved();
    return out;
  } else if (in.Is(LListPane_Change) && in.Origin() == m_list.get() && m_list->Columns() != m_laid_columns) {
    // Columns came or went: lay out again with the new "cols".
    m_laid_columns = m_list->Columns();
    // The list's change message is answered with a preferred-size message from the list, in place
    // of the base handling.
    return LMessage(LPane_Pref, m_list.get(), this);
  }
  return LFrame::Handle(in);
}

void CFlowChartWin::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  if (m_list && !HasLayout()) m_list->SetFrame(LocalArea());
}

void CFlowChartWin::WriteKeys(LPrefNode& node) {
  const CLRect rect = WindowContentRect();
  node.PutRect("wpos", {rect.left, rect.top, rect.right, rect.bottom});
}

void CFlowChartWin::ReadKeys(LPrefNode& node) {
  // An absent, empty or inverted rectangle is ignored, and the window keeps the place it has.
  std::array<int32_t, 4> rect{};
  if (node.GetRect("wpos", rect) && rect[2] > rect[0] && rect[3] > rect[1]) {
    SetWindowContentRect(KeptOnScreens(Window(), CLRect{rect[0], rect[1], rect[2], rect[3]}));
  }
}
