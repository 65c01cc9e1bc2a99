// The Flow chart window's signal commands (their ids are the window's,
// flow_chart_win.h): the signal information panel and the timing dialog of a
// flow's DMX interface.
// A command acts on flow 0 when there is exactly one flow, else on the flow
// whose column has the focus (none: -1).
// "CAppCmd_ShowSig" (always enabled) opens the panel when none is open,
// brings it to the front and shows the flow in it: the flow's first holder,
// its address text and the gap limit (65535 µs when the holder's device has
// release 0x0210 or later, else 52428); with no flow, no holder and an empty
// name. "CAppCmd_SetSig" (enabled when there is a flow to act on) runs the
// timing dialog on the flow's stored timing; OK stores the values under the
// flow's address text and drops the stored timings of devices no longer
// present. The panel follows the focus (FocusMoved: the window tells it) and
// the module manager: a flow's address set (notice 6) shows the flow again;
// a flow removed (notice 1) whose holder the panel showed closes it.
// "LFrame_Close" from the panel deletes it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/modules/sig_info_dlg.h"
#include "foundation/runtime/message.h"

class CModuleMgr;
class LFrame;

class CFlowSignalCmds {
 public:
  static constexpr uint32_t kLongGapRelease = 0x0210;  // firmware from this release takes the longer gap

  // The focused flow's column, or -1.
  using FocusedFlowFn = std::function<int32_t()>;

  // `window` (the Flow chart) owns the panel and the dialog; listens to
  // `manager` until destroyed.
  CFlowSignalCmds(LFrame& window, CModuleMgr& manager, FocusedFlowFn focused_flow);
  // Deletes the panel.
  ~CFlowSignalCmds();
  CFlowSignalCmds(const CFlowSignalCmds&) = delete;
  CFlowSignalCmds& operator=(const CFlowSignalCmds&) = delete;

  // The flow the commands act on, or -1.
  int32_t TargetFlow() const;
  CSigInfoDlg* Panel() const noexcept { return m_panel.get(); }

  // "CAppCmd_ShowSig".
  void OpenPanel();
  // Shows the target flow in the panel, when one is open.
  void ShowFlowInPanel();
  // The focus moved in the window: shows the target flow when the panel
  // shows another interface (a move within one flow keeps its counts).
  void FocusMoved();
  // "CAppCmd_SetSig": true when the dialog ended with OK and stored.
  bool RunTimingDialog();

  // The window's messages these commands take: the ready pass (enables,
  // then lets it go on: false), the two commands and the panel's close.
  // True when consumed.
  bool Handle(const LMessage& in);

 private:
  static void Changed(void* context, uint32_t kind, uint32_t a, uint32_t b);
  void FlowRemoved();

  LFrame& m_window;
  CModuleMgr& m_manager;
  FocusedFlowFn m_focused_flow;
  std::unique_ptr<CSigInfoDlg> m_panel;
};
