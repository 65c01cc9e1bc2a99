// The Flow chart window: the application-wide window that shows the flows of
// the module manager, one column each (the flow list, flow_list.h), with its
// own "FLOW" menu. Its layout ("FLWCWIN") reads "cols", the number of flows;
// columns coming or going make the window lay out again.
// Commands: "CAppCmd_Create" adds a flow before the focused one (at the end
// when no flow has the focus); "CAppCmd_FlowWin" toggles the application
// setting "flowfloat" (0 or 1), which keeps the window on the floating level,
// in front of the module windows. The signal panel and the timing dialog of
// a flow come from its signal commands (flow_signal_cmds.h); the panel
// follows the focus from flow to flow. Its close box
// sends "LFrame_Close" to its owner, the application, which quits.
// Preference key "wpos" (node "flowchart"): the content rectangle.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/modules/flow_list.h"
#include "foundation/res/str_list_res.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu.h"

class CFlowSignalCmds;
class CModuleMgr;
class LPrefNode;

QV_COMMAND(CAppCmd_Create);
QV_COMMAND(CAppCmd_FlowWin);
QV_COMMAND(CAppCmd_ShowSig);
QV_COMMAND(CAppCmd_SetSig);

class CFlowChartWin : public LFrame {
 public:
  static constexpr CLRect kDefaultPlace{40, 60, 40 + 400, 60 + 300};
  static constexpr std::string_view kFloatingKey = "flowfloat";  // in CAppSettings

  // `owner` is the application. Applies the floating state and shows the
  // window in front.
  CFlowChartWin(LHandler* owner, CModuleMgr& manager);
  ~CFlowChartWin() override;

  CFlowList& List() noexcept { return *m_list; }
  CFlowSignalCmds& Signals() noexcept { return *m_signals; }
  // The flow whose column holds the keyboard focus, or -1.
  int32_t FocusedFlow() const;
  // Whether "flowfloat" is set (false without settings).
  static bool IsFloating();

  void WriteKeys(LPrefNode& node);
  void ReadKeys(LPrefNode& node);

  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;

 private:
  // The window's level follows "flowfloat"; it comes to the front.
  void ApplyFloating();

  CModuleMgr& m_manager;
  LStrListResRef m_strings;  // "FLWCWIN": title, the two commands' titles
  std::unique_ptr<CFlowList> m_list;
  std::unique_ptr<CFlowSignalCmds> m_signals;
  int32_t m_laid_columns = -1;  // "cols" of the last layout request
};
