/*
 * Turns the window's menu messages, its focus moves and the module manager's notices into actions
 * on one signal panel and a timing dialog. Menu commands enter through Handle and manager notices
 * through Changed; the target is worked out afresh by TargetFlow each time, so no flow index is
 * kept between calls. What lasts is the panel, which refers to a holder inside a flow, so the
 * removal of that flow has to end the panel too.
 */
#include "engine/modules/flow_signal_cmds.h"

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/sig_param_dlg.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu_bar.h"

CFlowSignalCmds::CFlowSignalCmds(LFrame& window, CModuleMgr& manager, FocusedFlowFn focused_flow)
    : m_window(window), m_manager(manager), m_focused_flow(std::move(focused_flow)) {
  m_manager.AddListener(this, &CFlowSignalCmds::Changed);
}

// The listener goes first, so no notice can reach this object while the panel is being deleted.
CFlowSignalCmds::~CFlowSignalCmds() {
  m_manager.RemoveListener(this, &CFlowSignalCmds::Changed);
  m_panel.reset();
}

int32_t CFlowSignalCmds::TargetFlow() const {
  const size_t count = m_manager.FlowCount();
  // A single flow is the target even when no column has the focus.
  if (count == 1) return 0;
  const int32_t focused = m_focused_flow ? m_focused_flow() : -1;
  // The focused column is checked against the current count: with 2 flows, a focus of 2 gives -1,
  // as does any focus with 0 flows.
  return focused >= 0 && static_cast<size_t>(focused) < count ? focused : -1;
}

void CFlowSignalCmds::OpenPanel() {
  if (!m_panel) m_panel = std::make_unique<CSigInfoDlg>(&m_window);
  m_panel->SelectWindow();
  ShowFlowInPanel();
}

void CFlowSignalCmds::ShowFlowInPanel() {
  if (!m_panel) return;
  const int32_t target = TargetFlow();
  if (target < 0) {
    m_panel->ShowFlow(nullptr, {}, CSigInfoDlg::kGapLimit);
    return;
  }
  CModuleFlow& flow = m_manager.Flow(static_cast<size_t>(target));
  const uint32_t gap_limit =
      flow.holder1.ReleaseNumber() >= kLongGapRelease ? CSigInfoDlg::kGapLimitLong : CSigInfoDlg::kGapLimit;
  m_panel->ShowFlow(&flow.holder1, flow.name.View(), gap_limit);
}

bool CFlowSignalCmds::RunTimingDialog() {
  const int32_t target = TargetFlow();
  if (target < 0) return false;
  const auto index = static_cast<size_t>(target);
  CModuleFlow& flow = m_manager.Flow(index);
  CDmxTiming timing = m_manager.GetIfcTiming(index);
  bool stored = false;
  {
    // The inner scope destroys the dialog before the manager is changed.
    CSigParamDlg dialog(&m_window, &m_window, flow.holders);
    stored = dialog.Run(timing);
  }
  if (!stored) return false;
  // The flow may have gone while the dialog ran.
  if (index >= m_manager.FlowCount() || &m_manager.Flow(index) != &flow) return false;
  m_manager.SetIfcTiming(flow.name.View(), timing);
  m_manager.PruneIfcTiming();
  return true;
}

void CFlowSignalCmds::FocusMoved() {
  if (!m_panel) return;
  const int32_t target = TargetFlow();
  // Only addresses are compared; without a target the null matches a panel that shows no holder,
  // so nothing is redrawn.
  const CDmxIoH* const holder = target < 0 ? nullptr : &m_manager.Flow(static_cast<size_t>(target)).holder1;
  if (holder != m_panel->Holder()) ShowFlowInPanel();
}

bool CFlowSignalCmds::Handle(const LMessage& in) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      bar->EnableCommand(CAppCmd_ShowSig);
      if (TargetFlow() >= 0) bar->EnableCommand(CAppCmd_SetSig);
    }
    // Not consumed, so the ready message can go on to others that enable commands.
    return false;
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (!item) return false;
    if (item->HasCommand(CAppCmd_ShowSig)) {
      OpenPanel();
      return true;
    }
    if (item->HasCommand(CAppCmd_SetSig)) {
      RunTimingDialog();
      return true;
    }
    return false;
  }
  if (in.Is(LFrame_Close) && m_panel && in.Origin() == m_panel.get()) {
    m_panel.reset();
    return true;
  }
  return false;
}

// Looks for the panel's holder among the flows that remain, by address only, so the holder itself
// is not read. A panel without a holder stays open.
void CFlowSignalCmds::FlowRemoved() {
  if (!m_panel || !m_panel->Holder()) return;
  for (size_t index = 0; index < m_manager.FlowCount(); ++index) {
    const CModuleFlow& flow = m_manager.Flow(index);
    if (m_panel->Holder() == &flow.holder1 || m_panel->Holder() == &flow.holder2) return;
  }
  m_panel.reset();
}

void CFlowSignalCmds::Changed(void* context, uint32_t kind, uint32_t, uint32_t) {
  // The context is the object pointer given to AddListener in the constructor.
  auto* const self = static_cast<CFlowSignalCmds*>(context);
  switch (static_cast<CModuleNote>(kind)) {
    case CModuleNote::kFlowDeviceSet:
      self->ShowFlowInPanel();
      break;
    case CModuleNote::kFlowRemoved:
      self->FlowRemoved();
      break;
    default:
      break;
  }
}
