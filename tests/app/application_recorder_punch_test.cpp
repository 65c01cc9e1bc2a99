// The Recorder punches a pass into a recording, in a flow Test module ->
// Recorder -> Monitor on the injected clock: ten seconds of one pattern of
// levels are recorded, then, while the recording plays, Record at 3 s and
// Stop at 6 s record a pass of another pattern. Played back, the Monitor
// shows the pass's levels from 3 s to 6 s and the old ones before and after;
// Undo gives back the old recording throughout, Redo the merged one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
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
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_punch_test {

namespace {

// A level and the time (ms from the recording's start) it was sent or seen.
using Timed = std::vector<std::pair<int64_t, int>>;

class RecorderPunchIn : public window_support::WindowTest {
 protected:
  static constexpr uint32_t kChannel = 5;
  static constexpr int64_t kLength = 10000;
  static constexpr int64_t kPassStart = 3000;
  static constexpr int64_t kPassEnd = 6000;
  static constexpr int64_t kStepMs = 250;

  void SetUp() override {
    RegisterLevelsModules();
    RegisterSequencingModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CTestWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, CRecorderWin::kKind, "", 0, nullptr, false), 1);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 2);
    test = static_cast<CTestWin*>(manager.Flow(0).chain.At(0).window.get());
    recorder = static_cast<CRecorderWin*>(manager.Flow(0).chain.At(1).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(2).driver.get());
    ASSERT_TRUE(monitor->AddListener({this, [](void* context, CDmxFrame& frame) {
                                        auto* self = static_cast<RecorderPunchIn*>(context);
                                        self->seen = frame.LevelAt(kChannel);
                                      }}));
    test->FieldAt(CTestWin::kChannel).SetValue(kChannel);
  }
  void TearDown() override {
    monitor->RemoveListener({this, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }
  CRecDriver& Driver() { return recorder->Driver(); }
  void Press(LStdCtl& button) { LMessage(LStdCtl_Selected, &button, recorder).Send(); }
  // One millisecond of the injected clock; the file transfers finish and
  // the main thread runs before the next.
  void Tick() {
    host.Advance(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      host.RunTurn();
      host.DeliverEvents();
      module_test::RunDueTimers();
      if (Driver().IsIdle()) return;
      std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the recorder's files never settled";
  }
  void Settle() {
    for (int i = 0; i < 50; ++i) Tick();
  }
  // The transport time from the recording's start.
  int64_t Now() { return Driver().CurrentTime() - origin; }
  // Until the transport reaches `end`: the Test module sends a new level
  // every 250 ms from `first` on (first, first + 1, ...), noted in `sent`.
  void SendSteps(int64_t end, int first, Timed& sent) {
    int64_t next = Now();
    for (int level = first, guard = 0; Now() < end && guard < 2 * kLength; ++guard) {
      if (Now() >= next) {
        test->FieldAt(CTestWin::kLevel).SetValue(static_cast<float>(level));
        test->Apply();
        sent.push_back({Now(), level});
        ++level;
        next += kStepMs;
      }
      Tick();
    }
  }
  // Plays the recording from its start to its end and answers each level
  // the Monitor showed, with the time it first showed it.
  Timed PlayAll() {
    Press(recorder->RewindButton());
    Tick();
    {
      LHostLock lock(host);
      seen = -1;
    }
    Press(recorder->PlayButton());
    Timed played;
    for (int64_t ms = 0; ms < kLength + 500 && Now() < kLength + 200; ++ms) {
      Tick();
      LHostLock lock(host);
      if (seen >= 0 && (played.empty() || played.back().second != seen)) played.push_back({Now(), seen});
    }
    recorder->RunOp("stop");
    Tick();
    return played;
  }
  // Each level of `expected` shown in order, within one 23 ms turn of its time.
  static void ExpectPlayed(const Timed& played, const Timed& expected) {
    ASSERT_EQ(played.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(played[i].second, expected[i].second);
      EXPECT_NEAR(static_cast<double>(played[i].first), static_cast<double>(expected[i].first), 23.0);
    }
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CTestWin* test = nullptr;
  CRecorderWin* recorder = nullptr;
  CMonDriver* monitor = nullptr;
  int seen = -1;
  int64_t origin = 0;
};

TEST_F(RecorderPunchIn, APassFromThreeToSixSecondsReplacesOnlyItsRangeAndUndoRedoSwapIt) {
  // Ten seconds of levels 1, 2, 3, ... a step every 250 ms.
  Press(recorder->RecordButton());
  Tick();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
  origin = Driver().CurrentTime();
  Timed old_levels;
  SendSteps(kLength, 1, old_levels);
  Press(recorder->StopButton());
  Settle();
  ASSERT_TRUE(Driver().HasRecording());

  // Played from the start; Record at 3 s stops the playback and starts the
  // pass at once, on the same transport time; Stop at 6 s ends it.
  Press(recorder->RewindButton());
  Tick();
  Press(recorder->PlayButton());
  for (int64_t ms = 0; ms < kPassStart + 500 && Now() < kPassStart; ++ms) Tick();
  Press(recorder->RecordButton());
  Tick();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
  ASSERT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);
  Timed pass;
  SendSteps(kPassEnd, 100, pass);
  Press(recorder->StopButton());
  Settle();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kIdle);
  ASSERT_FALSE(pass.empty());
  ASSERT_GE(pass.front().first, kPassStart);
  ASSERT_LT(pass.back().first, kPassEnd);

  // The merged recording: the old levels before the pass's first frame, the
  // pass, then the old levels again from the pass's last frame on.
  Timed merged;
  for (const auto& step : old_levels) {
    if (step.first < pass.front().first) merged.push_back(step);
  }
  merged.insert(merged.end(), pass.begin(), pass.end());
  for (const auto& step : old_levels) {
    if (step.first >= pass.back().first) merged.push_back(step);
  }
  {
    SCOPED_TRACE("merged");
    const Timed played = PlayAll();
    ExpectPlayed(played, merged);
    // The pass's levels only from 3 s to 6 s, the old ones only outside.
    for (const auto& [ms, level] : played) {
      const bool inside = level >= 100 ? ms >= kPassStart && ms < kPassEnd : ms <= kPassStart || ms >= kPassEnd;
      EXPECT_TRUE(inside) << "at " << ms << " ms: " << level;
    }
  }
  EXPECT_TRUE(recorder->IsModified());

  ASSERT_TRUE(recorder->CanUndo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  {
    SCOPED_TRACE("undone");
    ExpectPlayed(PlayAll(), old_levels);
  }
  ASSERT_TRUE(recorder->CanRedo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  {
    SCOPED_TRACE("redone");
    ExpectPlayed(PlayAll(), merged);
  }
}

}  // namespace

}  // namespace application_recorder_punch_test
