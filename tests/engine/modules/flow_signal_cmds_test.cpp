// The Flow chart's signal commands over fake interfaces: when they are
// offered, what the timing dialog sends and stores, and how the signal panel
// follows the flows.
#include "engine/modules/flow_signal_cmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/sig_param_dlg.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace flow_signal_cmds_test {

namespace {

// Acts for the user at each modal step of the timing dialog, and presses OK
// on any message box.
class ModalRoot : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);  // back to its origin
    if (auto* dialog = dynamic_cast<CSigParamDlg*>(in.Origin())) {
      ++steps;
      if (steps > 20) LMessage(LDialog_Escape, dialog, dialog).Send();  // a stuck run ends
      if (on_step) on_step(*dialog, steps);
    } else if (auto* box = dynamic_cast<CSimpleMessageDialog*>(in.Origin())) {
      messages.push_back(box->Message());
      LMessage(LDialog_Default, box, box).Send();
    }
    return LMessage::Empty();
  }

  std::function<void(CSigParamDlg&, int step)> on_step;
  int steps = 0;
  std::vector<std::string> messages;
};

// Shows `value` in the field and commits it, as a typed entry would.
void Commit(CSigParamDlg& dialog, CSigParamDlg::Field field, float value) {
  CNumVol& pane = dialog.FieldPane(field);
  pane.SetValue(value);
  LMessage(CNumVol_Fix, &pane, &dialog).Send();
}

class FlowSignals : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    devices.Attach("0004", "AB12", 0);
    manager.AddInterface(0);
    manager.UpdateInterfaces();  // the single flow takes the device
    ASSERT_FALSE(manager.Flow(0).name.IsEmpty());
    devices.wire.timings.clear();
    chart = std::make_unique<CFlowChartWin>(&root, manager);
  }
  void TearDown() override {
    chart.reset();
    manager.RemoveAllFlows();
    window_support::WindowTest::TearDown();
  }

  std::vector<CDmxTiming> Sent() const {
    std::vector<CDmxTiming> sent;
    for (const auto& [path, timing] : devices.wire.timings) sent.push_back(timing);
    return sent;
  }

  // Which of the two commands the ready pass enables.
  std::pair<bool, bool> Offered() {
    LHandler app_root;
    LMenuBar bar(&app_root);
    auto menu = std::make_unique<LMenu>(&bar, "Flow");
    LMenuItem* show = menu->AddItem(std::make_unique<LMenuItem>(menu.get(), "Signal", CAppCmd_ShowSig));
    LMenuItem* set = menu->AddItem(std::make_unique<LMenuItem>(menu.get(), "Timing", CAppCmd_SetSig));
    bar.AddMenu(std::move(menu));
    RunMenuReadyPass(chart.get());
    return {show->IsEnabled(), set->IsEnabled()};
  }

  engine_test::ManualHost host;
  module_test::FakeDevices devices;
  ModalRoot root;
  CModuleMgr manager{nullptr, &host};
  std::unique_ptr<CFlowChartWin> chart;
};

TEST_F(FlowSignals, TimingDialogCancelSendsTheOpeningValuesAgainAndStoresNothing) {
  root.on_step = [](CSigParamDlg& dialog, int step) {
    if (step == 1) Commit(dialog, CSigParamDlg::kBreakField, 200);
    if (step == 2) Commit(dialog, CSigParamDlg::kMabField, 30);
    if (step == 3) LMessage(LDialog_Escape, &dialog, &dialog).Send();
  };
  EXPECT_FALSE(chart->Signals().RunTimingDialog());
  EXPECT_EQ(Sent(), (std::vector<CDmxTiming>{{108, 0, 0}, {108, 18, 0}, {84, 0, 0}}));
  EXPECT_TRUE(manager.IfcTimings().Entries().empty());
  EXPECT_TRUE(root.messages.empty());
}

TEST_F(FlowSignals, TimingDialogOkStoresUnderTheFlowsAddressAndDropsAbsentDevices) {
  const std::string name(manager.Flow(0).name.View());
  std::string absent = name;
  absent.replace(absent.find("AB12"), 4, "ZZ99");
  manager.SetIfcTiming(absent, {1, 2, 3});
  manager.SetIfcTiming(name, {100, 5, 0});
  std::vector<std::string> shown;
  root.on_step = [&shown](CSigParamDlg& dialog, int step) {
    if (step == 1) {
      for (auto field : {CSigParamDlg::kBreakField, CSigParamDlg::kMabField, CSigParamDlg::kMbsField})
        shown.push_back(dialog.FieldPane(field).GetText());
      Commit(dialog, CSigParamDlg::kMbsField, 7);
    }
    if (step == 2) LMessage(LDialog_Default, &dialog, &dialog).Send();
  };
  EXPECT_TRUE(chart->Signals().RunTimingDialog());
  EXPECT_EQ(shown, (std::vector<std::string>{"192", "17", "0"})) << "the stored timing plus each minimum";
  EXPECT_EQ(Sent(), (std::vector<CDmxTiming>{{100, 5, 7}}));
  ASSERT_EQ(manager.IfcTimings().Entries().size(), 1u);
  EXPECT_EQ(manager.IfcTimings().Entries()[0].key.View(), name);
  EXPECT_EQ(manager.IfcTimings().Entries()[0].timing, (CDmxTiming{100, 5, 7}));
}

TEST_F(FlowSignals, TimingCommandNeedsOneFlowOrAFocusedOne) {
  EXPECT_EQ(Offered(), std::make_pair(true, true));
  manager.AddInterface(1);
  EXPECT_EQ(chart->Signals().TargetFlow(), -1);
  EXPECT_EQ(Offered(), std::make_pair(true, false));
  EXPECT_FALSE(chart->Signals().RunTimingDialog());
  EXPECT_EQ(root.steps, 0);

  ASSERT_NE(chart->List().CellOf(1), nullptr);
  chart->List().CellOf(1)->chain.RequestFocus();
  ASSERT_EQ(chart->FocusedFlow(), 1);
  EXPECT_EQ(chart->Signals().TargetFlow(), 1);
  EXPECT_EQ(Offered(), std::make_pair(true, true));
}

TEST_F(FlowSignals, PanelFollowsTheFlowsAddressAndClosesWithItsFlow) {
  chart->Signals().OpenPanel();
  CSigInfoDlg* panel = chart->Signals().Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Holder(), &manager.Flow(0).holder1);
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kAddressRow), manager.Flow(0).name.View());
  // A second later it shows what the device reads back; the focus moving
  // within the same flow keeps that.
  for (uint32_t ms = 0; ms < CSigInfoDlg::kUpdateMs; ++ms) {
    host.Advance(1);
    module_test::RunDueTimers();
  }
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kBreakRow), "84");  // as the interface pass set it
  ASSERT_NE(chart->List().CellOf(0), nullptr);
  chart->List().CellOf(0)->chain.RequestFocus();
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kBreakRow), "84");
  manager.SetFlowDevice(0, "S.0004/0");
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kAddressRow), "S.0004/0");

  // With two flows and none focused the panel shows no interface; removing
  // a flow whose holder it does not show leaves it open.
  manager.AddInterface(1);
  manager.SetFlowDevice(1, "S.0004/1");
  EXPECT_EQ(panel->Holder(), nullptr);
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kAddressRow), "");
  // The panel follows the focus to the second flow.
  ASSERT_NE(chart->List().CellOf(1), nullptr);
  chart->List().CellOf(1)->chain.RequestFocus();
  EXPECT_EQ(panel->Holder(), &manager.Flow(1).holder1);
  EXPECT_EQ(panel->RowText(CSigInfoDlg::kAddressRow), "S.0004/1");
  manager.RemoveFlow(0);
  ASSERT_EQ(chart->Signals().Panel(), panel);
  EXPECT_EQ(panel->Holder(), &manager.Flow(0).holder1) << "the one flow left";

  chart->Signals().OpenPanel();
  manager.AddInterface(1);
  manager.RemoveFlow(0);
  EXPECT_EQ(chart->Signals().Panel(), nullptr) << "its flow went";

  chart->Signals().OpenPanel();
  ASSERT_NE(chart->Signals().Panel(), nullptr);
  LMessage(LFrame_Close, chart->Signals().Panel(), chart.get()).Send();
  EXPECT_EQ(chart->Signals().Panel(), nullptr);
}

}  // namespace

}  // namespace flow_signal_cmds_test
