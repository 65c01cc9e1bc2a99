#include "engine/modules/flow_chart_win.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/engine_support.h"
#include "tests/support/module_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

namespace {

class FlowChart : public window_support::WindowTest {
 protected:
  void SetUp() override { RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor); }
  void TearDown() override {
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
};

TEST_F(FlowChart, ShowsEachFlowAsAColumnOfItsModulesAndFollowsTheManager) {
  CFlowChartWin chart(nullptr, manager);
  CFlowListPane& list = chart.List();
  EXPECT_EQ(list.Columns(), 0);

  manager.AddInterface(0);
  manager.AddInterface(1);
  manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false);
  manager.AddModule(1, kModuleKindMonitor, "", 0, nullptr, false);
  manager.AddModule(1, kModuleKindMonitor, "Front", 0, nullptr, false);
  EXPECT_EQ(list.Columns(), 2);
  EXPECT_EQ(list.Rows(), 2);
  EXPECT_EQ(list.CellText({0, 0}), "Monitor #1");
  EXPECT_EQ(list.CellText({0, 1}), "");
  EXPECT_EQ(list.CellText({1, 0}), "Monitor #2");
  EXPECT_EQ(list.CellText({1, 1}), "Front #1");
  EXPECT_EQ(list.CellText({2, 0}), "");

  manager.MoveModule(1, 0, 1, 0);
  EXPECT_EQ(list.CellText({0, 0}), "Front #1");
  EXPECT_EQ(list.CellText({0, 1}), "Monitor #1");
  EXPECT_EQ(list.Rows(), 2);

  manager.RemoveFlow(0);
  EXPECT_EQ(list.Columns(), 1);
  EXPECT_EQ(list.Rows(), 1);
  EXPECT_EQ(list.CellText({0, 0}), "Monitor #2");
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
    LPrefNode written(store, "written");
    chart.WriteKeys(written);
    std::array<int32_t, 4> rect{};
    ASSERT_TRUE(written.GetRect("wpos", rect));
    EXPECT_EQ(rect, (std::array<int32_t, 4>{50, 70, 650, 470}));
  }
}

}  // namespace
