// The Recorder in a flow on the injected clock, shared by its application
// checks. RecorderOnClock holds the host, the module manager and the main
// loop, and runs the clock a millisecond at a time, waiting after each for
// the Recorders' file transfers; RecorderInFlow adds the flow Test module ->
// Recorder -> Monitor, the Monitor's last level of the Test module's channel
// and the helpers that drive them.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/runtime/main_loop.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/module_registry.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/settle_support.h"
#include "tests/support/window_support.h"

namespace recorder_flow_test {

// A level and the time (ms from the recording's or the playback's start) it
// was sent or seen.
using Timed = std::vector<std::pair<int64_t, int>>;

// Each level of `expected` shown in order, within one 23 ms turn of its time.
inline void ExpectPlayed(const Timed& played, const Timed& expected) {
  ASSERT_EQ(played.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played[i].second, expected[i].second);
    EXPECT_NEAR(static_cast<double>(played[i].first), static_cast<double>(expected[i].first), 23.0);
  }
}

// The injected clock and the module manager of a check that adds its own
// flow holding `recorder` (and, when it adds one, a second Recorder
// `reopened`).
class RecorderOnClock : public window_support::WindowTest {
 protected:
  void TearDown() override {
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }
  // The host's turns, its events and the due main-thread timers run until
  // every Recorder's files have settled.
  void AwaitIdle() {
    const bool settled = settle_support::SettleUntil(host, [this] {
      return recorder->Driver().IsIdle() && (reopened == nullptr || reopened->Driver().IsIdle());
    });
    if (!settled) ADD_FAILURE() << "the recorder's files never settled";
  }
  // One millisecond of the injected clock; the file transfers finish and
  // the main thread runs before the next.
  void Tick() {
    host.Advance(1);
    AwaitIdle();
  }
  CRecDriver& Driver() { return recorder->Driver(); }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CRecorderWin* recorder = nullptr;
  CRecorderWin* reopened = nullptr;  // a second Recorder, when a check adds one
};

// Test module -> Recorder -> Monitor on the injected clock.
class RecorderInFlow : public RecorderOnClock {
 protected:
  static constexpr uint32_t kChannel = 5;

  void SetUp() override { BuildFlow(); }
  void TearDown() override {
    monitor->RemoveListener({this, nullptr});
    RecorderOnClock::TearDown();
  }
  // Registers the modules (the Recorder made by `make_recorder` when one is
  // given) and adds the flow; the Test module sends on kChannel.
  void BuildFlow(ModuleMaker make_recorder = nullptr) {
    RegisterLevelsModules();
    RegisterSequencingModules();
    if (make_recorder != nullptr) RegisterModuleKind(CRecorderWin::kKind, make_recorder);
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CTestWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, CRecorderWin::kKind, "", 0, nullptr, false), 1);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 2);
    test = static_cast<CTestWin*>(manager.Flow(0).chain.At(0).window.get());
    recorder = static_cast<CRecorderWin*>(manager.Flow(0).chain.At(1).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(2).driver.get());
    ASSERT_TRUE(monitor->AddListener({this, [](void* context, CDmxFrame& frame) {
                                        static_cast<RecorderInFlow*>(context)->Observe(frame);
                                      }}));
    test->FieldAt(CTestWin::kChannel).SetValue(kChannel);
  }
  // A frame reaching the Monitor, on the host's thread under its lock.
  virtual void Observe(CDmxFrame& frame) { seen = frame.LevelAt(kChannel); }
  // The Test module sends `level` on its channel once.
  void Send(uint8_t level) {
    test->FieldAt(CTestWin::kLevel).SetValue(level);
    test->Apply();
  }
  // The Monitor's last level of kChannel; -1 before any frame.
  int Seen() {
    LHostLock lock(host);
    return seen;
  }
  // A click on one of the Recorder's buttons.
  void Press(LStdCtl& button) { LMessage(LStdCtl_Selected, &button, recorder).Send(); }

  CTestWin* test = nullptr;
  CMonDriver* monitor = nullptr;
  int seen = -1;
};

}  // namespace recorder_flow_test
