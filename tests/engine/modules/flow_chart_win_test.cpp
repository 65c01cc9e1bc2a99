/*
 * Checks that the flow chart window and the module manager stay in step: changes made in the
 * manager must show up as columns, and menu commands sent to the window must reach the manager,
 * the settings and the window level. Some tests add flows before the window exists and some after,
 * since it has to take up both. Keyboard focus steers several results: a window that is shown
 * focuses its first column, and adding a flow clears the focus, so tests ask for it again before
 * they rely on it.
 */
#include "engine/modules/flow_chart_win.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/modules/flow_signal_cmds.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "platform/windows/window_style.h"
#include "tests/support/engine_support.h"
#include "tests/support/flow_support.h"
#include "tests/support/module_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace flow_chart_win_test {

namespace {

class FlowChart : public flow_support::FlowTest {
 protected:
  // Runs a command of the window's menu as if chosen.
  static void Choose(CFlowChartWin& chart, const char* command) {
    LMenuItem item(nullptr, "item", command);
    // The item is the sender and the window the receiver, so the window's own command handling
    // runs without a menu being opened.
    LMessage(LMenuItem_Selected, &item, &chart).Send();
  }
};

TEST_F(FlowChart, ShowsEachFlowAsAColumnAndFollowsTheManager) {
  CFlowChartWin chart(nullptr, manager);
  CFlowList& list = chart.List();
  EXPECT_EQ(list.Columns(), 0);
  EXPECT_TRUE(window_support::Headless(chart).IsVisible()) << "on screen from the start";

  manager.AddInterface(0);
  manager.AddInterface(1);
  manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false);
  manager.AddModule(1, kModuleKindMonitor, "Front", 0, nullptr, false);
  ASSERT_EQ(list.Columns(), 2);
  ASSERT_NE(list.CellOf(1), nullptr);
  // Row 0 of a chain is its input row, so the first module stands in row 1.
  EXPECT_EQ(list.CellOf(1)->chain.RowText(1), "Front #1");

  // The flow with "Front #1" becomes column 0 and the one with "Monitor #1" column 1. Removing
  // flow 0 next must therefore leave "Monitor #1".
  manager.MoveFlow(1, 0);
  EXPECT_EQ(list.CellOf(0)->chain.RowText(1), "Front #1");
  manager.RemoveFlow(0);
  ASSERT_EQ(list.Columns(), 1);
  EXPECT_EQ(list.CellOf(0)->chain.RowText(1), "Monitor #1");
}

TEST_F(FlowChart, TheWindowWidensToGiveEachFlowAColumn) {
  for (size_t flow = 0; flow < 3; ++flow) manager.AddInterface(flow);
  CFlowChartWin chart(nullptr, manager);
  // At 160 or more for each column, three flows need at least 480 and five need 800.
  EXPECT_GE(chart.WindowContentRect().Width(), 3 * 160);
  manager.AddInterface(3);
  manager.AddInterface(4);
  chart.Relayout();
  EXPECT_GE(chart.WindowContentRect().Width(), 5 * 160) << "the layout reads the columns from \"cols\"";
  EXPECT_EQ(chart.List().CellWidth(), chart.List().Frame().Width() / 5);
}

TEST_F(FlowChart, TheSignalPanelFollowsTheFocusFromFlowToFlow) {
  manager.AddInterface(0);
  manager.AddInterface(1);
  CFlowChartWin chart(nullptr, manager);
  EXPECT_EQ(chart.FocusedFlow(), 0) << "the window shown focuses the first column";
  // A new flow renumbers the columns: none keeps the focus.
  manager.AddInterface(2);
  ASSERT_EQ(chart.FocusedFlow(), -1);
  chart.Signals().OpenPanel();
  ASSERT_NE(chart.Signals().Panel(), nullptr);
  EXPECT_EQ(chart.Signals().Panel()->Holder(), nullptr) << "several flows and none focused";
  chart.List().CellOf(1)->chain.RequestFocus();
  // The panel stays open while the focus moves. Comparing addresses shows that it edits the
  // manager's own flow and not a copy.
  EXPECT_EQ(chart.Signals().Panel()->Holder(), &manager.Flow(1).holder1);
  chart.List().CellOf(0)->chain.RequestFocus();
  EXPECT_EQ(chart.Signals().Panel()->Holder(), &manager.Flow(0).holder1);
}

TEST_F(FlowChart, CreateAddsAFlowBeforeTheFocusedOneOrAtTheEnd) {
  manager.AddInterface(0);
  manager.AddInterface(1);
  manager.AddInterface(2);
  for (size_t flow = 0; flow < 3; ++flow) manager.AddModule(flow, kModuleKindMonitor, "", 0, nullptr, false);
  CFlowChartWin chart(nullptr, manager);
  Choose(chart, CAppCmd_Create);
  ASSERT_EQ(manager.FlowCount(), 4u);
  EXPECT_EQ(manager.Flow(0).chain.Count(), 0u) << "the window shown focuses the first column";
  ASSERT_EQ(chart.FocusedFlow(), -1) << "the columns were renumbered";
  Choose(chart, CAppCmd_Create);
  ASSERT_EQ(manager.FlowCount(), 5u);
  EXPECT_EQ(manager.Flow(4).chain.Count(), 0u) << "no focus: at the end";
  EXPECT_EQ(manager.Flow(3).chain.Count(), 1u);

  // The flows are now: empty, "Monitor #1", "Monitor #2", "Monitor #3", empty. Column 2 is
  // "Monitor #2", which the next Create pushes to index 3.
  chart.List().CellOf(2)->chain.RequestFocus();
  ASSERT_EQ(chart.FocusedFlow(), 2);
  Choose(chart, CAppCmd_Create);
  ASSERT_EQ(manager.FlowCount(), 6u);
  EXPECT_EQ(manager.Flow(2).chain.Count(), 0u) << "the new flow is the third column";
  EXPECT_EQ(manager.Flow(3).chain.At(0).display_name.View(), "Monitor #2");
}

TEST_F(FlowChart, KeepInFrontTogglesTheSettingAndTheWindowLevel) {
  CAppSettings settings;
  CFlowChartWin chart(nullptr, manager);
  EXPECT_EQ(chart.Window()->Level(), platform::kWindowLevelNormal);
  Choose(chart, CAppCmd_FlowWin);
  EXPECT_EQ(settings.GetInt("flowfloat"), 1);
  EXPECT_EQ(chart.Window()->Level(), platform::kWindowLevelFloating);
  Choose(chart, CAppCmd_FlowWin);
  EXPECT_EQ(settings.GetInt("flowfloat"), 0);
  EXPECT_EQ(chart.Window()->Level(), platform::kWindowLevelNormal);

  // Written directly, without the command, so the second window can only get its level from the
  // setting.
  settings.SetInt("flowfloat", 1);
  CFlowChartWin second(nullptr, manager);
  EXPECT_EQ(second.Window()->Level(), platform::kWindowLevelFloating) << "a new window follows the setting";
}

TEST_F(FlowChart, KeepsItsPlaceInThePreferencesAndIgnoresAnEmptyRectangle) {
  CFlowChartWin chart(nullptr, manager);
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  {
    LPrefNode node(store, "flowchart");
    node.PutRect("wpos", {0, 0, 0, 0});
    chart.ReadKeys(node);
  }
  EXPECT_EQ(chart.WindowContentRect(), CFlowChartWin::kDefaultPlace);
  {
    LPrefNode node(store, "flowchart");
    node.PutRect("wpos", {50, 70, 650, 470});
    chart.ReadKeys(node);
    // A node with another name, so the rectangle read back comes from WriteKeys and not from the
    // "wpos" put in above.
    LPrefNode written(store, "written");
    chart.WriteKeys(written);
    std::array<int32_t, 4> rect{};
    ASSERT_TRUE(written.GetRect("wpos", rect));
    EXPECT_EQ(rect, (std::array<int32_t, 4>{50, 70, 650, 470}));
  }
}

}  // namespace

}  // namespace flow_chart_win_test
