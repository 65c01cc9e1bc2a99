#include "engine/timecode/plom_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/manual_host.h"
#include "tests/support/sync_source_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace plom_timer_test {

namespace {

// Hears the timer; with `go_on_start` it is ready at once, as a cue sheet is.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    for (LEventId id : {CPlomTimer_Start, CPlomTimer_Stop, CPlomTimer_Loop, CPlomTimer_Located}) {
      if (in.Is(id)) {
        heard.emplace_back(id);
        if (go_on_start && in.Is(CPlomTimer_Start)) timer->Go();
        return LMessage::Empty();
      }
    }
    if (in.Is(CPlomTimer_Time)) {
      ++ticks;
      if (timer) last_tick_time = timer->GetTime();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::vector<std::string> heard;
  int ticks = 0;
  int64_t last_tick_time = -1;
  bool go_on_start = false;
  CPlomTimer* timer = nullptr;
};

using FakeSource = engine_test::FakeSyncSource;

struct Rig {
  Rig() {
    auto clock = std::make_unique<FakeSource>(&host);
    auto player = std::make_unique<FakeSource>(&host);
    source = clock.get();
    music = player.get();
    sources.Set(CSyncSourceSet::kSystemClock, std::move(clock));
    sources.Set(CSyncSourceSet::kMusicPlayer, std::move(player));
    owner.timer = &timer;
  }
  // Runs the worker for `ms`, delivering the timer's events each millisecond.
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
    }
  }
  std::vector<std::string> Heard() {
    std::vector<std::string> out = owner.heard;
    owner.heard.clear();
    return out;
  }

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  CSyncSourceSet sources;
  FakeSource* source;
  FakeSource* music;
  Owner owner;
  CPlomTimer timer{&owner, &host, &sources};
};

using Heard = std::vector<std::string>;

TEST(PlomTimer, StartAsksTheOwnerAndGoRunsTheClock) {
  Rig rig;
  rig.timer.Go();  // without Start: nothing
  rig.Run(100);
  EXPECT_FALSE(rig.timer.IsRunning());
  EXPECT_EQ(rig.owner.ticks, 0);
  rig.timer.Start();
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Start"}));
  rig.Run(100);
  EXPECT_EQ(rig.timer.GetTime(), 0);
  rig.timer.Go();
  rig.Run(100);
  EXPECT_TRUE(rig.timer.IsRunning());
  EXPECT_EQ(rig.owner.ticks, 4);  // at once (1 ms), then 34, 67 and 100 ms
  EXPECT_EQ(rig.timer.GetTime(), 100);
  rig.Run(10);
  rig.timer.Go();  // while running, between two ticks: nothing
  rig.Run(40);
  EXPECT_EQ(rig.timer.GetTime(), 150);
  rig.timer.Stop();
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Stop"}));
  rig.Run(100);
  EXPECT_EQ(rig.timer.GetTime(), 150);
}

TEST(PlomTimer, WakeAtBringsATickEarlierButNeverLater) {
  Rig rig;
  rig.timer.Start();
  rig.timer.Go();
  rig.Run(1);            // the first tick comes at once
  rig.timer.WakeAt(50);  // later than the tick at 34: nothing changes
  rig.Run(33);
  EXPECT_EQ(rig.owner.ticks, 2);
  EXPECT_EQ(rig.owner.last_tick_time, 34);
  rig.timer.WakeAt(40);  // the next tick was due at 67
  rig.Run(6);
  EXPECT_EQ(rig.owner.ticks, 3);
  EXPECT_EQ(rig.owner.last_tick_time, 40);
}

TEST(PlomTimer, TimeStopsShortOfTwentyFourHours) {
  Rig rig;
  rig.timer.Locate(86399900);
  rig.timer.Start();
  rig.timer.Go();
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Located", "CPlomTimer_Start"}));
  rig.Run(300);
  EXPECT_FALSE(rig.timer.IsRunning());
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Stop"}));
  EXPECT_LE(rig.timer.GetTime(), CPlomTimer::kTimeCapMs);
  EXPECT_GE(rig.timer.GetTime(), 86399900 + 66);
  // A worker that stalls past the end still reads no later than the cap.
  rig.timer.Locate(86399990);
  rig.timer.Start();
  rig.timer.Go();
  rig.host.Stall(500);
  EXPECT_EQ(rig.timer.GetTime(), CPlomTimer::kTimeCapMs);
}

TEST(PlomTimer, LoopReturnsToTheRangeStartAndRestartsOnlyWithFlagOne) {
  const struct {
    uint32_t flag;
    Heard heard;
  } cases[] = {
      {CPlomTimer::kLoopAndRestart, {"CPlomTimer_Stop", "CPlomTimer_Located", "CPlomTimer_Loop"}},
      {CPlomTimer::kLoopAndStop, {"CPlomTimer_Stop", "CPlomTimer_Located"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.timer.SetLoopRange(10000, 20000);
    rig.timer.SetLoop(c.flag);
    rig.timer.Locate(19901);
    rig.timer.Start();
    rig.timer.Go();
    rig.Heard();
    rig.Run(98);  // ticks at 19934 and 19967
    EXPECT_TRUE(rig.Heard().empty()) << c.flag;
    rig.Run(1);  // the tick at 20000 reaches the range end
    EXPECT_EQ(rig.Heard(), c.heard) << c.flag;
    EXPECT_EQ(rig.timer.GetTime(), 10000);
  }
}

TEST(PlomTimer, FollowsASourceIgnoresOneJumpRelocatesAfterTwoAndStopsWhenItFallsSilent) {
  Rig rig;
  rig.owner.go_on_start = true;
  rig.timer.SetSyncSource(CPlomTimer::kSystemClock);
  uint32_t t = 5000;
  const auto emit = [&](uint32_t ms) {
    rig.source->Emit(ms);
    rig.host.DeliverEvents();
  };
  emit(t);
  EXPECT_TRUE(rig.Heard().empty());  // seen once
  emit(t += 30);
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Located", "CPlomTimer_Start"}));
  EXPECT_TRUE(rig.timer.IsRunning());
  EXPECT_EQ(rig.timer.GetTime(), 5030);
  // Times in step keep it running well past the watchdog.
  for (int i = 0; i < 100; ++i) {
    rig.Run(30);
    emit(t += 30);
  }
  EXPECT_TRUE(rig.timer.IsRunning());
  EXPECT_EQ(rig.timer.GetTime(), t);
  rig.Run(30);
  emit(static_cast<uint32_t>(rig.timer.GetTime()) + 2000);  // one jump (2 s counts): ignored
  EXPECT_TRUE(rig.Heard().empty());
  rig.Run(30);
  emit(t += 60);  // in step again
  EXPECT_EQ(rig.timer.GetTime(), t);
  rig.Run(30);
  emit(t + 5000);
  rig.Run(30);
  emit(t + 5030);  // a second jump in a row relocates
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Stop", "CPlomTimer_Located", "CPlomTimer_Start"}));
  EXPECT_EQ(rig.timer.GetTime(), t + 5030);
  rig.Run(1999);
  EXPECT_TRUE(rig.timer.IsRunning());
  rig.Run(1);
  EXPECT_EQ(rig.Heard(), (Heard{"CPlomTimer_Stop"}));
  EXPECT_FALSE(rig.timer.IsRunning());
  EXPECT_EQ(rig.source->ListenerCount(), 1u);
  rig.timer.SetSyncSource(CPlomTimer::kInternal);
  EXPECT_EQ(rig.source->ListenerCount(), 0u);
}

// The offset is what a source reads ahead of the transport: the transport
// runs at the source's time less the offset, so a source located through
// the timer hands back the very time it was located to.
TEST(PlomTimer, TransportFollowsTheSourceTimeLessTheSyncOffset) {
  const struct {
    uint32_t source;
    int64_t offset;
  } kCases[] = {
      {CPlomTimer::kSystemClock, 750},
      {CPlomTimer::kSystemClock, -750},
      {CPlomTimer::kMusicPlayer, -500},
      {CPlomTimer::kMusicPlayer, 1200},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << ", offset " << c.offset);
    Rig rig;
    rig.owner.go_on_start = true;
    rig.timer.SetSyncSource(c.source);
    rig.timer.SetSyncOffset(c.offset);
    engine_test::FakeSyncSource& source = c.source == CPlomTimer::kMusicPlayer ? *rig.music : *rig.source;
    rig.timer.Locate(4000);
    const int64_t sent = 4000 + c.offset;  // where a located player goes
    const auto emit = [&](int64_t ms) {
      source.Emit(static_cast<uint32_t>(ms));
      rig.host.DeliverEvents();
    };
    emit(sent);
    emit(sent + 30);
    ASSERT_TRUE(rig.timer.IsRunning());
    EXPECT_EQ(rig.timer.GetTime(), 4030);
    for (int i = 2; i <= 5; ++i) {
      rig.Run(30);
      emit(sent + 30 * i);
      EXPECT_EQ(rig.timer.GetTime(), 4000 + 30 * i);
    }
  }
}

TEST(PlomTimer, MusicPlayerIsCommandedThroughTheSourceSet) {
  Rig rig;
  rig.timer.SetSyncSource(CPlomTimer::kMusicPlayer);
  rig.timer.SetSyncOffset(-500);
  rig.timer.Start();
  rig.timer.Locate(2000);
  rig.timer.Locate(100);  // before the offset: the player goes to 0
  EXPECT_EQ(rig.music->commands,
            (std::vector<std::string>{"play", "pause", "locate 1500", "pause", "locate 0"}));
  EXPECT_EQ(rig.timer.GetTime(), 100);
}

}  // namespace

}  // namespace plom_timer_test
