// The level modules made by the module factory and linked in one flow, as the
// application makes them: Test, Regulator and Delay windows shape what a
// Monitor behind them shows. The worker runs on a manual host, the main
// thread on the Qt main loop turned without waiting; both follow one manual
// clock, advanced a millisecond at a time.
#include <gtest/gtest.h>

// Before Qt, whose "slots" keyword the engine test support uses as a name.
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/param_list.h"
#include "foundation/runtime/main_loop.h"
#include "levels/delay/delay_win.h"
#include "levels/lookout/field_view.h"
#include "levels/lookout/lookout_win.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/regulator/regulator_win.h"
#include "levels/test/test_win.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/menus/menu.h"
#include "ui/panes/ui_root_handler.h"

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_registry_offscreen_test {

namespace {

class LevelModules : public testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterLevelsModules();
    manager = std::make_unique<CModuleMgr>(&root, &host);
    ASSERT_TRUE(manager->AddInterface(0));
  }
  void TearDown() override {
    manager.reset();
    ClearModuleKindsForTesting();
  }

  template <typename Window>
  Window* Add(uint32_t kind) {
    CModuleWin* window = nullptr;
    EXPECT_GE(manager->AddModule(0, kind, "", 0, &window, false), 0);
    return dynamic_cast<Window*>(window);
  }
  // Both threads, one millisecond at a time.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      events.RunOnce(0);
    }
  }
  static void SetPattern(CTestWin& test, uint32_t slot_count, uint32_t channel, uint32_t level,
                         uint32_t rate) {
    test.FieldAt(CTestWin::kSlots).SetValue(static_cast<float>(slot_count));
    test.FieldAt(CTestWin::kChannel).SetValue(static_cast<float>(channel));
    test.FieldAt(CTestWin::kLevel).SetValue(static_cast<float>(level));
    test.FieldAt(CTestWin::kRate).SetValue(static_cast<float>(rate));
    LMessage(CNumVol_Fix, &test.FieldAt(CTestWin::kRate), &test).Send();
  }
  static std::string Status(const CMonitorWin& monitor) {
    return std::string(monitor.StatusText().View());
  }

  engine_test::ManualHost host;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  module_test::FakeDevices devices;
  std::unique_ptr<CModuleMgr> manager;
};

TEST_F(LevelModules, KindsAreOfferedOnceRegistered) {
  for (const uint32_t kind :
       {kModuleKindMonitor, CRegulatorWin::kKind, CTestWin::kKind, CDelayWin::kKind, CLookoutWin::kKind}) {
    EXPECT_TRUE(IsModuleKindOffered(kind)) << kind;
  }
}

TEST_F(LevelModules, MonitorBehindATestShowsItsSlotsAndItsRate) {
  auto* test = Add<CTestWin>(CTestWin::kKind);
  auto* monitor = Add<CMonitorWin>(kModuleKindMonitor);
  ASSERT_TRUE(test && monitor);
  // The channel lies past the slots: 24 slots, all 0.
  SetPattern(*test, 24, 30, 255, 0);
  Advance(1100);
  const CDmxFrame& shown = monitor->DrawnFrame();
  ASSERT_EQ(shown.Length(), 25u);
  for (uint32_t slot = 1; slot <= 24; ++slot) EXPECT_EQ(shown[slot], 0) << slot;

  SetPattern(*test, 24, 30, 255, 40);
  Advance(2000);
  EXPECT_EQ(Status(*monitor), "Slots 24 to 24, 40 frames/s");
}

TEST_F(LevelModules, RegulatorLimitsTheRateTheMonitorSees) {
  auto* test = Add<CTestWin>(CTestWin::kKind);
  auto* regulator = Add<CRegulatorWin>(CRegulatorWin::kKind);
  auto* monitor = Add<CMonitorWin>(kModuleKindMonitor);
  ASSERT_TRUE(test && regulator && monitor);
  regulator->FieldAt(CRegulatorWin::kRate).SetValue(10);
  LMessage(CNumVol_Fix, &regulator->FieldAt(CRegulatorWin::kRate), regulator).Send();
  SetPattern(*test, 512, 1, 200, 40);
  Advance(3000);
  EXPECT_EQ(Status(*monitor), "Slots 512 to 512, 10 frames/s");
}

TEST_F(LevelModules, DelayShowsALevelChangeOneAndAHalfSecondsLater) {
  auto* test = Add<CTestWin>(CTestWin::kKind);
  auto* delay = Add<CDelayWin>(CDelayWin::kKind);
  auto* monitor = Add<CMonitorWin>(kModuleKindMonitor);
  ASSERT_TRUE(test && delay && monitor);
  delay->Field().SetValue(1.5f);
  LMessage(CNumVol_Fix, &delay->Field(), delay).Send();
  SetPattern(*test, 512, 1, 0, 40);
  Advance(2000);
  ASSERT_EQ(monitor->DrawnFrame().Length(), 513u) << "the delayed frames arrive";
  ASSERT_EQ(monitor->DrawnFrame()[1], 0);

  SetPattern(*test, 512, 1, 255, 40);
  const uint32_t switched = host.Now();
  uint32_t elapsed = 0;
  while (monitor->DrawnFrame()[1] != 255 && elapsed < 3000) {
    Advance(1);
    ++elapsed;
  }
  EXPECT_EQ(host.Now() - switched, elapsed);
  EXPECT_GE(elapsed, 1500u - 25u);
  EXPECT_LE(elapsed, 1500u + 25u) << "within one frame at 40 frames/s";
}

// ---- Fonts

// A Lookout between a Test module and a Monitor shows the levels by its
// radix and passes them on unchanged, its own patch re-mapping only what it
// shows.
TEST_F(LevelModules, LookoutBetweenATestAndAMonitorShowsTheLevelsByRadix) {
  auto* test = Add<CTestWin>(CTestWin::kKind);
  auto* lookout = Add<CLookoutWin>(CLookoutWin::kKind);
  auto* monitor = Add<CMonitorWin>(kModuleKindMonitor);
  ASSERT_TRUE(test && lookout && monitor);
  SetPattern(*test, 24, 3, 255, 40);
  Advance(200);
  const auto value = [&](int32_t channel) {
    auto* cell = static_cast<CLookoutCell*>(lookout->List().PrepareCellAt(
        {(channel - 1) % lookout->List().Columns(), (channel - 1) / lookout->List().Columns()}));
    return cell ? cell->ValueText().Text() : std::string("no cell");
  };
  EXPECT_EQ(value(3), "255");
  LMenuItem hex(nullptr, "", "CLkoCmd_LkoHex");
  LMessage(LMenuItem_Selected, &hex, lookout).Send();
  EXPECT_EQ(value(3), "ff");
  EXPECT_EQ(value(1), "0");

  LRecRef(lookout->Set()).SetU8(nullptr, kFvSetPatch, 1);
  FvSetInputSlot(nullptr, lookout->Set(), 0, 2);  // channel 1 shows slot 3
  Advance(200);
  EXPECT_EQ(lookout->DrawnFrame()[1], 255);
  EXPECT_EQ(value(1), "ff");
  EXPECT_EQ(monitor->DrawnFrame()[1], 0) << "the output is not re-mapped";
  EXPECT_EQ(monitor->DrawnFrame()[3], 255);
}

QImage Grab(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget()->grab().toImage();
}

// The text font the user chooses in the Fonts window shows in the open
// level module windows (their labels) and in the Flow chart (its module
// names): each lays out and draws anew in it, and goes back to its old size
// when the choice is cleared. QUORVANE_FONT_SHOTS names a folder
// that receives each window's picture before, with and after the choice.
TEST_F(LevelModules, AnotherTextFontRedrawsTheOpenModuleWindowsAndTheFlowChartInIt) {
  const LRecPtr fonts = LParamList::NewList();
  CViewPrefs::Instance().SetStore(fonts.get());
  CFlowChartWin chart(&root, *manager);
  chart.SetWindowContentRect({100, 100, 100 + 400, 100 + 300});
  const struct {
    const char* name;
    LFrame* frame;
    bool fits_its_text;  // the window takes the size of its layout
  } kWindows[] = {
      {"test", Add<CTestWin>(CTestWin::kKind), true},
      {"regulator", Add<CRegulatorWin>(CRegulatorWin::kKind), true},
      {"delay", Add<CDelayWin>(CDelayWin::kKind), true},
      {"flowchart", &chart, false},
  };
  const char* const folder = std::getenv("QUORVANE_FONT_SHOTS");
  const auto shoot = [&](const char* stage) {
    std::vector<QImage> pictures;
    for (const auto& window : kWindows) {
      pictures.push_back(Grab(*window.frame));
      if (folder) pictures.back().save(QString("%1/%2-%3.png").arg(folder, window.name, stage));
    }
    return pictures;
  };
  const auto settle = [&] {
    Advance(20);
    QApplication::processEvents();
  };
  // The Flow chart's module rows take the height of their names' font.
  const auto row_height = [&] { return chart.List().CellOf(0)->chain.CellRect({0, 1}).Height(); };
  for (const auto& window : kWindows) window.frame->SelectWindow();
  settle();
  const std::vector<QImage> before = shoot("before");
  const int64_t row_before = row_height();

  CViewPrefs::Instance().SetFont(1, {"", "DejaVu Serif", 16.0f, false, false});
  settle();
  const std::vector<QImage> serif = shoot("serif");
  EXPECT_GT(row_height(), row_before);

  CViewPrefs::Instance().SetFont(1, platform::PanelFont{});
  settle();
  const std::vector<QImage> again = shoot("again");
  EXPECT_EQ(row_height(), row_before);
  for (size_t k = 0; k < std::size(kWindows); ++k) {
    SCOPED_TRACE(kWindows[k].name);
    if (kWindows[k].fits_its_text) {
      EXPECT_GT(serif[k].height(), before[k].height()) << "laid out in the taller font";
    }
    EXPECT_NE(serif[k], before[k]);
    EXPECT_EQ(again[k].size(), before[k].size());
    EXPECT_NE(again[k], serif[k]);
  }
  CViewPrefs::Instance().SetStore(nullptr);
}

}  // namespace

}  // namespace module_registry_offscreen_test
