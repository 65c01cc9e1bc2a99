#include "levels/monitor/monitor_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/threads/async.h"
#include "ui/menus/menu.h"
#include "ui/windows/window_placer.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using module_test::RunDueTimers;

class MonitorWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    made = std::make_unique<CMonitorWin>(nullptr, nullptr, &host, &driver);
  }
  void TearDown() override {
    made.reset();
    window_support::WindowTest::TearDown();
  }

  // One frame through the driver, as the worker sends it; the main thread
  // then takes what was noted.
  void Send(const std::vector<uint8_t>& slots) {
    {
      LHostLock lock(host);
      chain.source.Send(std::span<const uint8_t>(slots.data(), slots.size()));
    }
    host.DeliverEvents();
    RunDueTimers();
  }
  // ms of both clocks; the main thread's due timers run every millisecond.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      RunDueTimers();
    }
  }
  void Command(const char* id) {
    LMenu menu(nullptr, "Monitor");
    LMenuItem item(&menu, "Item", id);
    EXPECT_TRUE(made->Handle(LMessage(LMenuItem_Selected, &item, made.get())).IsEmpty());
  }
  std::string Status() const { return std::string(made->StatusText().View()); }

  ManualHost host;
  CMonDriver driver{nullptr, &host};
  Chain chain{host, driver};
  std::unique_ptr<CMonitorWin> made;
};

std::vector<uint8_t> Levels(uint8_t first, uint8_t at65) {
  std::vector<uint8_t> slots(512, 0);
  slots[0] = first;
  slots[64] = at65;
  return slots;
}

TEST_F(MonitorWin, ThirtyFramesASecondShowTheirLevelsAndTheRateThenFallToZeroWhenTheyStop) {
  // 30 frames in each second, 33 or 34 ms apart.
  for (int i = 0; i < 30; ++i) {
    Send(Levels(255, 128));
    Advance(i % 3 == 2 ? 34 : 33);
  }
  Advance(1000 - 30 * 33 - 10);  // the status timer is due 1000 ms after the window opened
  EXPECT_EQ(made->Bars().Level(0), 255);
  EXPECT_EQ(made->Bars().Level(64), 128);
  EXPECT_EQ(Status(), "Slots 512 to 512, 30 frames/s");
  // The first bar of group 1 is 64 px, that of group 65 is 33 px.
  EXPECT_EQ(made->Bars().Level(0) / 4 + 1, 64);
  EXPECT_EQ(made->Bars().Level(64) / 4 + 1, 33);

  // Nothing more: by the second report the bars are down and the status
  // says there is no input.
  Advance(2000);
  EXPECT_EQ(made->Bars().Level(0), 0);
  EXPECT_EQ(made->Bars().Level(64), 0);
  EXPECT_EQ(Status(), "No DMX input");
}

TEST_F(MonitorWin, HoldMaxKeepsThePeakAfterInputStopsUntilDeleteClearsIt) {
  Command("cMonitor_HoldMax");
  EXPECT_EQ(made->Hold(), MonitorHold::kMax);
  Send(Levels(200, 90));
  Advance(40);
  Send(Levels(0, 0));
  Advance(3000);
  EXPECT_EQ(made->Bars().Level(0), 200);
  EXPECT_EQ(made->Bars().Level(64), 90);

  Command("LStdCmd_Delete");
  Send(Levels(5, 0));
  Advance(40);
  EXPECT_EQ(made->Bars().Level(0), 5);
  EXPECT_EQ(made->Bars().Level(64), 0);

  Command("cMonitor_HoldNone");
  EXPECT_EQ(made->Hold(), MonitorHold::kNone);
}

TEST_F(MonitorWin, ProposedSizeSnapsToTheGroupGrid) {
  // A square of three by three cells, as the user drags it: 3 x 3.
  LWindowPlacer placer(nullptr, true);
  placer.SetSizeRequest(40, 40, 4000, 4000);
  placer.LimitPrefer(3 * CMonBarsPane::kCellWidth, 3 * CMonBarsPane::kCellHeight + CMonitorWin::kStatusHeight);
  made->Handle(LMessage(LWindowPlacer_Sizing, &placer, made.get()));
  EXPECT_EQ(made->Bars().Cols(), 3);
  EXPECT_EQ(made->Bars().Rows(), 3);
  EXPECT_EQ(placer.Width(), 3 * CMonBarsPane::kCellWidth);
  EXPECT_EQ(placer.Height(), 3 * CMonBarsPane::kCellHeight + CMonitorWin::kStatusHeight);

  // Very wide: one row of eight.
  placer.LimitPrefer(2000, 100);
  made->Handle(LMessage(LWindowPlacer_Sizing, &placer, made.get()));
  EXPECT_EQ(made->Bars().Cols(), 8);
  EXPECT_EQ(placer.Width(), 8 * CMonBarsPane::kCellWidth);
  EXPECT_EQ(placer.Height(), CMonBarsPane::kCellHeight + CMonitorWin::kStatusHeight);
}

TEST_F(MonitorWin, PointsInABarAreaMapToTheirChannel) {
  const CLRect bars = made->Bars().BarsRect(1);
  const int32_t y = bars.top + 10;
  EXPECT_EQ(made->Bars().ChannelAt({bars.left, y}), 64);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 1, y}), 64);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 2, y}), 65);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left + 3, y}), 65);
  EXPECT_EQ(made->Bars().ChannelAt({bars.left, bars.top - 1}), -1);  // the label line
}

}  // namespace
