// A Chaser played as a technician builds it, between a real Console (the
// desk) and a Monitor, on the injected clock in 23 ms turns: console scenes
// copied from the Console's scene list and pasted into the step list make a
// chase; at rate 2.0 and fade 50 the Monitor sees two steps a second, each
// cross-fading in over its first quarter second, and the step list's green
// mark follows. In chase mix mode the Console's channels 1 and 2 set the
// level of chases 1 and 2; with speed from a DMX channel the Console's
// channel 5 sets the rate on the square curve, and the steps follow it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "console/module_registry.h"
#include "console/scenes/scene_set.h"
#include "console/scenelist/scene_frame.h"
#include "console/scenelist/scene_list.h"
#include "console/window/console_win.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/support/console_win_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chaser_in_flow_test {

namespace {

constexpr uint32_t kTurnMs = 23;
constexpr uint32_t kChaseSlot = 10;  // the steps' levels sit here
constexpr uint8_t kStepLevels[] = {60, 120, 240};

struct Seen {
  int chase = -1;   // slot kChaseSlot
  int second = -1;  // slot kChaseSlot + 1
};

class ChaserInFlow : public window_support::WindowTest {
 protected:
  void SetUp() override {
    console_win_test::StartFresh();
    CChaserWin::LastSettings() = {};
    m_last = CChaserWin::LastUsed();
    RegisterConsoleModules();
    RegisterSequencingModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CConsoleWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, CChaserWin::kKind, "", 0, nullptr, false), 1);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 2);
    console = static_cast<CConsoleWin*>(manager.Flow(0).chain.At(0).window.get());
    chaser = static_cast<CChaserWin*>(manager.Flow(0).chain.At(1).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(2).driver.get());
    ASSERT_TRUE(monitor->AddListener({&seen, [](void* context, CDmxFrame& frame) {
                                        auto& into = *static_cast<Seen*>(context);
                                        into.chase = frame.LevelAt(kChaseSlot);
                                        into.second = frame.LevelAt(kChaseSlot + 1);
                                      }}));
    console->SetFadeTimes({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    monitor->RemoveListener({&seen, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    CChaserWin::LastSettings() = {};
    CChaserWin::LastUsed() = m_last;
    window_support::WindowTest::TearDown();
  }

  // One engine turn of the injected clock, then the main thread's share.
  void Turn() {
    host.Advance(kTurnMs);
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  void Turns(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += kTurnMs) Turn();
  }
  Seen Now() {
    LHostLock lock(host);
    return seen;
  }
  // A console scene whose slot kChaseSlot + `offset` holds `level`.
  void AddScene(uint8_t level, uint32_t offset = 0) {
    CSceneSet& scenes = console->Scenes();
    const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
    uint8_t frame[kSceneTurnSize] = {};
    frame[kChaseSlot + offset] = level;
    scenes.SetLevels(nullptr, n, frame, kSceneTurnSize);
  }
  // The desk's live levels: channel (1-based) -> level, the others 0.
  void Desk(std::initializer_list<std::pair<uint32_t, uint8_t>> levels) {
    for (uint32_t channel = 0; channel < 8; ++channel) console->State().SetGroupLevel(nullptr, 0, channel, 0);
    for (const auto& [channel, level] : levels) console->State().SetGroupLevel(nullptr, 0, channel - 1, level);
    Turns(5 * kTurnMs);
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  platform::headless::MemoryClipboard clipboard;
  LScrap scrap{clipboard};
  CConsoleWin* console = nullptr;
  CChaserWin* chaser = nullptr;
  CMonDriver* monitor = nullptr;
  Seen seen;
  SLastUsedValues m_last;
};

TEST_F(ChaserInFlow, PastedScenesStepCrossFadeMixAndFollowTheSpeedChannel) {
  // Three console scenes, copied from the Console's scene list.
  for (const uint8_t level : kStepLevels) AddScene(level);
  CPlomSceneList& scenes = console->SceneFrame().List();
  scenes.SetSelection(CLRegion::Create({0, 0, 1, 3}));
  ASSERT_TRUE(scenes.Copy());

  // A new chase, the scenes pasted as its steps, rate 2.0 and fade 50.
  ASSERT_EQ(chaser->CreateChase(), 0);
  ASSERT_EQ(chaser->StepList().Paste(), 3u);
  const CChase& chase = *chaser->Chases().Chase(0);
  ASSERT_EQ(chase.StepCount(), 3u);
  chaser->FixedRateField().SetValue(2.0f);
  chaser->ApplyRate(true);
  chaser->ChaseList().EditFade(0, 50);
  EXPECT_DOUBLE_EQ(CChaserWin::LastUsed().chase_rate, 2.0);

  // Started afresh; each step lasts 500 ms, the first 250 of them fading
  // in from the step before.
  chaser->ChaseList().SelectRow(0);
  chaser->ChaseSelected();
  const uint32_t start = host.Now();
  size_t held = 0, faded = 0;
  for (uint32_t turn = 0; turn < 3000 / kTurnMs; ++turn) {
    Turn();
    const uint32_t since = host.Now() - start;
    const uint32_t step = (since / 500) % 3;
    const uint32_t phase = since % 500;
    const int level = Now().chase;
    SCOPED_TRACE(since);
    // A turn's frame may be made up to a turn before the clock reads.
    if (phase >= 250 + 2 * kTurnMs && phase < 500 - kTurnMs) {
      EXPECT_EQ(level, kStepLevels[step]) << "holding step " << step;
      EXPECT_EQ(chaser->StepList().CurrentStep(), static_cast<int32_t>(step)) << "the green mark";
      ++held;
    }
    if (since >= 500 && phase >= 2 * kTurnMs && phase < 250 - kTurnMs) {
      const int from = kStepLevels[(step + 2) % 3];
      const int to = kStepLevels[step];
      EXPECT_GT(level, std::min(from, to)) << "cross-fading into step " << step;
      EXPECT_LT(level, std::max(from, to)) << "cross-fading into step " << step;
      // Linear over the fade: the level's share of the way tracks the phase.
      const double way = static_cast<double>(level - from) / (to - from);
      EXPECT_NEAR(way, phase / 250.0, 0.15);
      ++faded;
    }
  }
  EXPECT_GT(held, 30u);
  EXPECT_GT(faded, 30u);

  // Chase mix: a second chase on the next slot; the desk's channel 1 at 255
  // plays chase 1 at full, channel 2 at 128 chase 2 at half.
  AddScene(200, 1);
  scenes.SetSelection(CLRegion::Create({0, 3, 1, 4}));
  ASSERT_TRUE(scenes.Copy());
  ASSERT_EQ(chaser->CreateChase(), 1);
  ASSERT_EQ(chaser->StepList().Paste(), 1u);
  chaser->SetChaseMixMode(true);
  Desk({{1, 255}, {2, 128}});
  int top = 0;
  for (uint32_t turn = 0; turn < 1600 / kTurnMs; ++turn) {
    Turn();
    top = std::max(top, Now().chase);
    EXPECT_EQ(Now().second, 200 * 128 / 255) << "chase 2 at half";
  }
  EXPECT_EQ(top, 240) << "chase 1 at full";
  Desk({{1, 0}, {2, 255}});
  EXPECT_EQ(Now().chase, 0);
  EXPECT_EQ(Now().second, 200);

  // Speed from the desk's channel 5 (x² of 0-20 steps a second): the rate
  // field follows, and so does the pace of the steps.
  chaser->SetChaseMixMode(false);
  chaser->ChaseList().SelectRow(0);
  chaser->ChaseSelected();
  chaser->SetSpeedControl(true, 5);
  const double last_rate = CChaserWin::LastUsed().chase_rate;
  struct Case {
    uint8_t level;
    float rate;
  };
  const Case kCases[] = {{64, 1.25f}, {128, 5.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    Desk({{5, c.level}});
    EXPECT_NEAR(chaser->FixedRateField().GetValue(), c.rate, 0.01f);
    int changes = 0;
    int32_t step = chaser->StepList().CurrentStep();
    for (uint32_t turn = 0; turn < 4000 / kTurnMs; ++turn) {
      Turn();
      if (chaser->StepList().CurrentStep() != step) ++changes;
      step = chaser->StepList().CurrentStep();
    }
    EXPECT_NEAR(changes, 4 * c.rate, 1.5) << "steps in four seconds";
  }
  EXPECT_EQ(CChaserWin::LastUsed().chase_rate, last_rate) << "a rate from the desk is no edit";
}

}  // namespace

}  // namespace chaser_in_flow_test
