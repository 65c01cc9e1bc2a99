#include "console/mix/cross_fader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "foundation/records/rec.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cross_fader_test {

namespace {

using engine_test::ManualHost;

// The console's side: records every "CPlomCrossFader_ChangeA" with what the
// engine published at that moment.
class Listener final : public LHandler {
 public:
  struct Change {
    uint32_t ms;  // since the start
    float up;     // factor of slot 0
    float progress;
    bool idle;
  };
  explicit Listener(ManualHost& host) : m_host(host), m_start(host.Now()) {}
  void Watch(CPlomCrossFader* fader) { m_fader = fader; }
  void Restart() {
    m_start = m_host.Now();
    changes.clear();
  }
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CPlomCrossFader_ChangeA)) return LHandler::Handle(in);
    changes.push_back({m_host.Now() - m_start, m_fader->Factors()[0].up, m_fader->Progress(), m_fader->IsIdle()});
    return LMessage::Empty();
  }
  std::vector<Change> changes;

 private:
  ManualHost& m_host;
  uint32_t m_start;
  CPlomCrossFader* m_fader = nullptr;
};

struct Fixture {
  Fixture() : listener(host), fader(&listener, &host) {
    listener.Watch(&fader);
    fader.SetWaitTime(0.0f);
  }
  void Start(float progress = 0.0f) {
    listener.Restart();
    fader.Start(progress);
  }
  ManualHost host;  // starts just before the tick wraps
  Listener listener;
  CPlomCrossFader fader;
};

TEST(CrossFader, OneSecondFadesRiseLinearlyAndEndOnTheFirstTickAtOrAfterOneSecond) {
  Fixture f;
  f.Start();
  f.host.Advance(2000);
  const auto& changes = f.listener.changes;
  ASSERT_EQ(changes.size(), 44u);  // 44 x 23 = 1012 ms; nothing after the engine went idle
  for (size_t k = 0; k + 1 < changes.size(); ++k) {
    EXPECT_EQ(changes[k].ms, 23u * (k + 1));
    EXPECT_NEAR(changes[k].up, changes[k].ms / 1000.0f, 1e-4f) << "tick " << k;
    EXPECT_FALSE(changes[k].idle);
  }
  EXPECT_EQ(changes.back().ms, 1012u);
  EXPECT_EQ(changes.back().up, 1.0f);
  EXPECT_EQ(changes.back().progress, 1.0f);
  EXPECT_TRUE(changes.back().idle);
  EXPECT_FALSE(f.fader.IsRunning());
  EXPECT_EQ(f.fader.Factors()[511].down, 1.0f);
}

TEST(CrossFader, AFadeEndingExactlyOnATickEndsOnThatTick) {
  Fixture f;
  f.fader.SetUpFade(0.92f);  // 40 ticks
  f.fader.SetDownFade(0.46f);
  f.Start();
  f.host.Advance(1000);
  ASSERT_EQ(f.listener.changes.size(), 40u);
  EXPECT_EQ(f.listener.changes.back().ms, 920u);
  EXPECT_TRUE(f.listener.changes.back().idle);
  EXPECT_EQ(f.listener.changes[19].ms, 460u);
  EXPECT_NEAR(f.listener.changes[19].up, 0.5f, 1e-4f);
}

TEST(CrossFader, FactorsStayZeroWhileEveryRampWaitsOutItsDelay) {
  Fixture f;
  f.fader.SetUpDelay(0.5f);
  f.fader.SetDownDelay(0.5f);
  f.Start();
  f.host.Advance(490);
  EXPECT_EQ(f.fader.Factors()[0].up, 0.0f);
  EXPECT_EQ(f.fader.Factors()[0].down, 0.0f);
  EXPECT_NEAR(f.fader.GetUpDelayLeft(), 0.5f - 0.483f, 1e-4f);  // last tick at 21 x 23 ms
  EXPECT_EQ(f.fader.GetUpFadeLeft(), 1.0f);                     // the whole fade is still ahead
  f.host.Advance(60);                                           // ticks at 506 and 529
  EXPECT_NEAR(f.fader.Factors()[0].up, 0.029f, 1e-4f);
  EXPECT_EQ(f.fader.GetUpDelayLeft(), 0.0f);
}

TEST(CrossFader, AChannelWithItsOwnTimesFollowsItsOwnRamps) {
  Fixture f;
  CSceneSet set;
  set.AppendNew(nullptr);
  CSceneHandle scene(set.Scene(0));
  for (int32_t channel : {700, 5, -1, 2}) {  // out of order, and two that are no slot
    LRecRef times(scene.GetOrAddChanTiming(nullptr, channel));
    times.SetFloat(nullptr, kSctUpFade, channel == 5 ? 2.0f : 0.5f);
    times.SetFloat(nullptr, kSctDownFade, 4.0f);
    times.SetFloat(nullptr, kSctUpDelay, channel == 2 ? 1.0f : 0.0f);
  }
  f.fader.LoadChannelTimes(scene.Record(), false);
  EXPECT_EQ(f.fader.ChannelTimesCount(), 2u);
  f.Start();
  f.host.Advance(506);  // 22 ticks
  const auto factors = f.fader.Factors();
  EXPECT_NEAR(factors[0].up, 0.506f, 1e-4f);  // the global ramps
  EXPECT_NEAR(factors[2].up, 0.0f, 1e-6f);    // its own delay of 1 s
  EXPECT_NEAR(factors[5].up, 0.253f, 1e-4f);  // its own 2 s fade
  EXPECT_NEAR(factors[5].down, 0.1265f, 1e-4f);
  EXPECT_NEAR(factors[6].up, 0.506f, 1e-4f);

  // With the down-from-up flag the falling ramp takes the up times.
  f.fader.Stop();
  f.fader.LoadChannelTimes(scene.Record(), true);
  f.Start();
  f.host.Advance(506);
  EXPECT_NEAR(f.fader.Factors()[5].down, 0.253f, 1e-4f);
}

TEST(CrossFader, PauseKeepsEveryRemainingTimeAndResumeContinuesWithoutAJump) {
  Fixture f;
  f.Start();
  f.host.Advance(500);  // 21 ticks: 483 ms
  const float value = f.fader.Factors()[0].up;
  const float left = f.fader.GetUpFadeLeft();
  const size_t changes = f.listener.changes.size();
  f.fader.Pause();
  EXPECT_EQ(f.listener.changes.size(), changes + 1);  // told once
  EXPECT_TRUE(f.fader.IsPaused());
  f.host.Advance(5000);
  EXPECT_EQ(f.listener.changes.size(), changes + 1);
  EXPECT_EQ(f.fader.Factors()[0].up, value);
  EXPECT_EQ(f.fader.GetUpFadeLeft(), left);

  f.fader.Resume();
  EXPECT_TRUE(f.fader.IsRunning());
  f.host.Advance(23);
  EXPECT_NEAR(f.fader.Factors()[0].up, value + 0.023f, 1e-4f);
  f.host.Advance(2000);
  // The fade ends 5 s and the 17 ms to the pause's next tick later than without it.
  EXPECT_TRUE(f.fader.IsIdle());
  EXPECT_EQ(f.listener.changes.back().ms, 500u + 5000u + 23u * 23u);
}

TEST(CrossFader, DoublingTheFadeTimeMidwayKeepsTheFractionDone) {
  Fixture f;
  f.fader.SetUpFade(2.0f);
  f.fader.SetDownFade(2.0f);
  f.Start();
  f.host.Advance(1012);  // 44 ticks
  const float value = f.fader.Factors()[0].up;
  EXPECT_NEAR(value, 0.506f, 1e-4f);
  EXPECT_NEAR(f.fader.GetUpFadeLeft(), 0.988f, 1e-4f);
  f.fader.SetUpFade(4.0f);
  EXPECT_EQ(f.fader.Factors()[0].up, value);
  EXPECT_NEAR(f.fader.GetUpFadeLeft(), 1.976f, 1e-4f);  // the rest of the fade doubled
  f.host.Advance(23);
  EXPECT_NEAR(f.fader.Factors()[0].up, value + (1.0f - value) * 23.0f / 1976.0f, 1e-4f);
  // The unchanged down ramp ends first; the up ramp keeps the engine going.
  f.host.Advance(1000);
  EXPECT_EQ(f.fader.Factors()[0].down, 1.0f);
  EXPECT_LT(f.fader.Factors()[0].up, 1.0f);
  EXPECT_FALSE(f.fader.IsIdle());
  f.host.Advance(1000);
  EXPECT_TRUE(f.fader.IsIdle());
  EXPECT_EQ(f.listener.changes.back().ms, 2990u);  // the first tick at or after 1012 + 1976
}

TEST(CrossFader, AStartAtHalfProgressEndsWithTheLongestRampWhileTheWaitKeepsItRunning) {
  Fixture f;
  f.fader.SetWaitTime(3.0f);
  f.Start(0.5f);
  f.host.Advance(23);
  // The longest up or down time left at the first tick is the whole 1 s.
  EXPECT_NEAR(f.fader.Progress(), 0.5f + 0.5f * 23.0f / 1000.0f, 1e-5f);
  f.host.Advance(989);
  EXPECT_EQ(f.fader.Progress(), 1.0f);
  EXPECT_FALSE(f.fader.IsIdle());  // the wait runs on
  EXPECT_NEAR(f.fader.GetWaitLeft(), 3.0f - 1.012f, 1e-4f);
  f.host.Advance(2001);
  EXPECT_TRUE(f.fader.IsIdle());
  EXPECT_EQ(f.listener.changes.back().ms, 3013u);  // the first tick at or after 3 s
}

TEST(CrossFader, StopLeavesTheRampsWhereTheyStoodAndAnIdleStopSaysNothing) {
  Fixture f;
  f.fader.Stop();
  EXPECT_TRUE(f.listener.changes.empty());
  f.Start();
  f.host.Advance(230);
  const float value = f.fader.Factors()[0].up;
  f.fader.Stop();
  EXPECT_TRUE(f.fader.IsIdle());
  EXPECT_FALSE(f.fader.IsPaused());
  ASSERT_EQ(f.listener.changes.size(), 11u);
  f.host.Advance(1000);
  EXPECT_EQ(f.listener.changes.size(), 11u);
  EXPECT_EQ(f.fader.Factors()[0].up, value);
  f.fader.Resume();  // nothing to resume
  EXPECT_FALSE(f.fader.IsRunning());
}

TEST(CrossFader, ZeroTimesEndOnTheFirstTick) {
  Fixture f;
  f.fader.SetUpFade(0.0f);
  f.fader.SetDownFade(-2.0f);  // counts as 0
  f.Start();
  f.host.Advance(23);
  EXPECT_TRUE(f.fader.IsIdle());
  EXPECT_EQ(f.fader.Factors()[3].up, 1.0f);
  EXPECT_EQ(f.fader.Progress(), 1.0f);
  EXPECT_EQ(f.listener.changes.size(), 1u);
}

TEST(CrossFader, SecondsBecomeWholeMillisecondsRoundedHalfAwayFromZero) {
  const struct {
    float seconds;
    uint32_t ms;
  } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.0004f, 0}, {0.0005f, 1}, {2.5f, 2500}, {0.0625f, 63}, {10.0f, 10000}};
  for (const auto& c : cases) EXPECT_EQ(FadeMs(c.seconds), c.ms) << c.seconds;
}

TEST(CrossFader, RemainingChannelTimesReachTheStateRoundedUp) {
  Fixture f;
  CSceneSet set;
  set.AppendNew(nullptr);
  CSceneHandle scene(set.Scene(0));
  LRecRef times(scene.GetOrAddChanTiming(nullptr, 9));
  times.SetFloat(nullptr, kSctUpDelay, 1.5f);
  times.SetFloat(nullptr, kSctUpFade, 2.0f);
  times.SetFloat(nullptr, kSctDownFade, 0.5f);
  f.fader.LoadChannelTimes(scene.Record(), false);
  f.Start();
  f.host.Advance(1012);
  CCslState state;
  f.fader.WriteChannelTimesLeft(state);
  EXPECT_EQ(state.GetRunValue(9, kCslUpDelayLeft), 1);     // 0.488 s
  EXPECT_EQ(state.GetRunValue(9, kCslUpFadeLeft), 2);      // not begun
  EXPECT_EQ(state.GetRunValue(9, kCslDownDelayLeft), 0);   // not in a delay
  EXPECT_EQ(state.GetRunValue(9, kCslDownFadeLeft), 0);    // done
  EXPECT_EQ(state.GetRunValue(8, kCslUpFadeLeft), 0);      // no times of its own
}

}  // namespace

}  // namespace cross_fader_test
