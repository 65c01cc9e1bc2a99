// The Flow chart on the Qt desktop: a module dragged from one flow's chain
// onto the other's arrives through Qt's drop events (QDrag::exec does nothing
// offscreen, so the drop is synthetic), and a 'DMCF' drag from another
// process is ignored.
#include "engine/modules/flow_chart_win.h"

#include <gtest/gtest.h>

// Before Qt, whose "slots" keyword the engine test support uses as a name.
#include "tests/support/engine_support.h"
#include "tests/support/module_support.h"
#include "tests/support/offscreen/drag_events.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "platform/qt/desktop_qt.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace flow_chart_win_offscreen_test {

namespace {

class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }
};


class QtFlowChart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AddAppResourceSources(DefaultResChain()); }
  void SetUp() override {
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    for (size_t flow = 0; flow < 2; ++flow) {
      manager.AddInterface(flow);
      manager.AddModule(flow, kModuleKindMonitor, "", 0, nullptr, false);
      manager.AddModule(flow, kModuleKindMonitor, "", 0, nullptr, false);
    }
    chart = std::make_unique<CFlowChartWin>(&owner, manager);
    chart->SetWindowContentRect({100, 100, 100 + 400, 100 + 300});
    QApplication::processEvents();
  }
  void TearDown() override {
    chart.reset();
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
  }

  QWidget* Widget() const { return static_cast<platform::qt::QtWindow*>(chart->Window()->Native())->Widget(); }
  // The upper edge of row `row` of a flow's chain, in window coordinates.
  QPoint RowTop(int32_t flow, int32_t row) {
    CFlowChainList& chain = chart->List().CellOf(flow)->chain;
    CLRect rect = chain.CellRect({0, row});
    const CLPoint origin = chain.GlobalToLocal({0, 0});
    const CLRect content = chart->WindowContentRect();
    rect.Offset(-origin.x - content.left, -origin.y - content.top);
    return {(rect.left + rect.right) / 2, rect.top + 2};
  }
  std::vector<std::string> Names(size_t flow) const {
    std::vector<std::string> names;
    for (size_t i = 0; i < manager.Flow(flow).chain.Count(); ++i) {
      names.emplace_back(manager.Flow(flow).chain.At(i).display_name.View());
    }
    return names;
  }
  // One 'DMCF' item framed as on the clipboard.
  static QByteArray DragEntry(const std::array<uint8_t, kModuleDragSize>& bytes) {
    QByteArray entry("\0\0\0\1\0\0\0\x18", 8);
    entry.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return entry;
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  Owner owner;
  std::unique_ptr<CFlowChartWin> chart;
};

TEST_F(QtFlowChart, AModuleDroppedOnTheOtherChainMovesThereAndAForeignOneIsIgnored) {
  const std::array<uint8_t, kModuleDragSize> own = chart->List().CellOf(0)->chain.DragBytes(1);
  SModuleDrag foreign = *SModuleDrag::Decode(own);
  foreign.process ^= 1;

  QMimeData from_elsewhere;
  from_elsewhere.setData("application/x-quorvane-DMCF", DragEntry(foreign.Encode()));
  drag_events::DragOnto(Widget(), RowTop(1, 2), from_elsewhere);
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Monitor #1", "Monitor #2"}));

  QMimeData mime;
  mime.setData("application/x-quorvane-DMCF", DragEntry(own));
  drag_events::DragOnto(Widget(), RowTop(1, 2), mime);
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Monitor #2"}));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"Monitor #3", "Monitor #1", "Monitor #4"}));
  EXPECT_EQ(chart->List().CellOf(1)->chain.RowText(2), "Monitor #1");
}

}  // namespace

}  // namespace flow_chart_win_offscreen_test
