// The Flow chart window: the first window of the application, showing every
// flow of the module manager as a column whose rows are the display names of
// the flow's modules, in chain order. It follows the manager through its
// listener notifications (flows and modules added, removed or renamed) and
// redraws. The signal panel and the timing dialog of a flow come from its
// signal commands (flow_signal_cmds.h). Its close box sends "LFrame_Close" to its owner, the
// application, which quits.
// Preference key "wpos" (node "flowchart"): the content rectangle.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/frames/frame.h"
#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"

class CFlowSignalCmds;
class CModuleMgr;
class LPrefNode;

QV_COMMAND(CAppCmd_ShowSig);
QV_COMMAND(CAppCmd_SetSig);

// The grid of module names: one column per flow, one row per module.
class CFlowListPane : public LListPane {
 public:
  static constexpr int32_t kColumnWidth = 180;
  static constexpr int32_t kRowHeight = 20;

  CFlowListPane(LHandler* owner, LPane* parent, CModuleMgr& manager);

  // Rebuilds the grid from the manager.
  void Refresh();
  // The name in a cell, empty beyond a flow's modules.
  std::string CellText(CLPoint cell) const;

 protected:
  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;

 private:
  CModuleMgr& m_manager;
  std::vector<std::vector<std::string>> m_names;  // per flow, per module
};

class CFlowChartWin : public LFrame {
 public:
  static constexpr CLRect kDefaultPlace{40, 60, 40 + 400, 60 + 300};

  // `owner` is the application; the window listens to `manager` until it is
  // destroyed.
  CFlowChartWin(LHandler* owner, CModuleMgr& manager);
  ~CFlowChartWin() override;

  CFlowListPane& List() noexcept { return *m_list; }
  CFlowSignalCmds& Signals() noexcept { return *m_signals; }
  // The flow whose column has the focus, or -1; columns take no focus yet.
  int32_t FocusedFlow() const noexcept { return -1; }

  void WriteKeys(LPrefNode& node);
  void ReadKeys(LPrefNode& node);

  LMessage Handle(const LMessage& in) override;

 private:
  static void Changed(void* context, uint32_t kind, uint32_t a, uint32_t b);

  CModuleMgr& m_manager;
  std::unique_ptr<CFlowListPane> m_list;
  std::unique_ptr<CFlowSignalCmds> m_signals;
};
