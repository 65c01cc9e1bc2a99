// Main-thread timers: the mode rule, the held list, ordering and the 32-bit
// wrap, run through the main loop on the headless event loop with a manual
// clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace timer_test {

namespace {

// A handler that owns a timer and writes its id to a shared log on expiry.
class Owner : public LHandler {
 public:
  Owner(LHandler* parent, std::vector<int>& log, int id) : LHandler(parent), m_log(log), m_id(id) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Origin() == &timer && in.Is(LTimer_Expire)) {
      m_log.push_back(m_id);
      if (on_expire) on_expire();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::function<void()> on_expire;
  LTimer timer{this};

 private:
  std::vector<int>& m_log;
  const int m_id;
};

// The main loop on the headless event loop, with the clock at `start_ms`.
struct Rig {
  explicit Rig(uint64_t start_ms) : clock(start_ms) {}
  // Moves the clock on and lets the event loop run what is due, as the wake
  // timer would.
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock;
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
};

enum class Place { kNone, kOwnerInside, kOwnerOutside };
enum class Rule { kFires, kNever, kWhenActive };

// The mode rule with a top handler (the rule of timer.h, mode by mode):
// {owner inside the top handler, owner outside it}.
constexpr Rule kWithTop[8][2] = {
    {Rule::kFires, Rule::kFires},           {Rule::kFires, Rule::kNever},
    {Rule::kWhenActive, Rule::kWhenActive}, {Rule::kWhenActive, Rule::kNever},
    {Rule::kFires, Rule::kFires},           {Rule::kFires, Rule::kNever},
    {Rule::kWhenActive, Rule::kWhenActive}, {Rule::kWhenActive, Rule::kNever},
};
// Without a top handler: {held by a modal window the owner is outside of,
// held while inactive}.
constexpr bool kWithoutTop[8][2] = {
    {false, false}, {true, false}, {false, true}, {true, true},
    {true, false},  {true, false}, {false, true}, {true, true},
};

bool Expected(uint32_t mode, Place top, Place modal, bool active) {
  if (top != Place::kNone) {
    switch (kWithTop[mode][top == Place::kOwnerInside ? 0 : 1]) {
      case Rule::kFires: return true;
      case Rule::kNever: return false;
      case Rule::kWhenActive: return active;
    }
  }
  const bool held_by_modal = kWithoutTop[mode][0] && modal == Place::kOwnerOutside;
  const bool held_by_inactive = kWithoutTop[mode][1] && !active;
  return !held_by_modal && !held_by_inactive;
}

TEST(Timers, ModeRuleHoldsTimersAndHeldOnesFireFirstOnceTheModalEnds) {
  const Place kPlaces[] = {Place::kNone, Place::kOwnerInside, Place::kOwnerOutside};
  for (uint32_t mode = 0; mode < 8; ++mode) {
    for (Place top : kPlaces) {
      for (Place modal : kPlaces) {
        for (bool active : {true, false}) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << " top " << static_cast<int>(top)
                                          << " modal " << static_cast<int>(modal) << " active "
                                          << active);
          Rig rig(1000);
          std::vector<int> log;
          // The owner's chain: owner -> [top handler] -> [modal window] -> root,
          // each present only when the owner is inside it.
          LHandler modal_window(&rig.root);
          LHandler top_handler(modal == Place::kOwnerInside ? &modal_window : &rig.root);
          LHandler* owner_parent = &rig.root;
          if (modal == Place::kOwnerInside) owner_parent = &modal_window;
          if (top == Place::kOwnerInside) owner_parent = &top_handler;
          Owner owner(owner_parent, log, 1);
          Owner control(&rig.root, log, 2);

          if (top != Place::kNone) {
            ASSERT_TRUE(rig.loop.PushHandler(&top_handler));
          }
          if (modal != Place::kNone) {
            rig.loop.SetModalWindowQuery([&modal_window] { return &modal_window; });
          }
          rig.loop.SetActive(active);
          owner.timer.Start(50, mode);
          rig.Pass(50);

          const bool fires = Expected(mode, top, modal, active);
          EXPECT_EQ(log, fires ? std::vector<int>{1} : std::vector<int>{});
          EXPECT_EQ(owner.timer.IsHeld(), !fires);
          if (fires) continue;

          // A timer of the due list waits behind the held one.
          control.timer.Start(20, kTimerAlways);
          rig.Pass(20);
          EXPECT_EQ(log, std::vector<int>{2});
          control.timer.Start(0, kTimerAlways);
          if (top != Place::kNone) rig.loop.PopHandler();
          rig.loop.SetModalWindowQuery({});
          rig.loop.SetActive(true);
          // Nothing holds it now: the wake-up comes at the shortest delay.
          EXPECT_TRUE(rig.loop.IsWakePending());
          EXPECT_EQ(rig.events.NextWakeDelayMs(), CMainLoopBase::kMinWakeMs);
          rig.Pass(CMainLoopBase::kMinWakeMs);
          EXPECT_EQ(log, (std::vector<int>{2, 1, 2}));
          EXPECT_TRUE(owner.timer.IsStopped());
        }
      }
    }
  }
}

TEST(Timers, TimersDueAcrossThe32BitWrapFireInDueOrder) {
  const uint64_t kFiveSecondsBeforeWrap = (uint64_t{1} << 32) - 5000;
  Rig rig(kFiveSecondsBeforeWrap);
  std::vector<int> log;
  std::vector<uint64_t> fired_at;
  // Ids are the delays, started out of order; 5000 is due at tick 0.
  const uint32_t kDelays[] = {7000, 5000, 1000, 5010, 4990, 3};
  std::vector<std::unique_ptr<Owner>> owners;
  for (uint32_t delay : kDelays) {
    owners.push_back(std::make_unique<Owner>(&rig.root, log, static_cast<int>(delay)));
    owners.back()->on_expire = [&] { fired_at.push_back(rig.clock.Now() - kFiveSecondsBeforeWrap); };
    owners.back()->timer.Start(delay);
  }
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, true), 3u);
  for (int ms = 0; ms < 8000; ++ms) rig.Pass(1);

  EXPECT_EQ(log, (std::vector<int>{3, 1000, 4990, 5000, 5010, 7000}));
  // The first is under the 10 ms floor of the wake-up; the rest fire on time.
  EXPECT_EQ(fired_at, (std::vector<uint64_t>{10, 1000, 4990, 5000, 5010, 7000}));
}

TEST(Timers, TheLongestDelayStartedAfterAnotherTimerIsOverdueDoesNotHoldItBack) {
  Rig rig(1000);
  std::vector<int> log;
  Owner soon(&rig.root, log, 1);
  Owner forever(&rig.root, log, 2);
  soon.timer.Start(50);
  rig.clock.Advance(100);  // overdue, its run not come yet
  forever.timer.Start(0xffffffffu);
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, true), 0u);
  rig.Pass(CMainLoopBase::kMinWakeMs);
  EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(Timers, EqualDueTicksFireInStartOrderAndNeverInsideStart) {
  Rig rig(500);
  std::vector<int> log;
  Owner first(&rig.root, log, 1), second(&rig.root, log, 2), third(&rig.root, log, 3);
  second.timer.Start(0);
  first.timer.Start(0);
  third.timer.Start(0);
  EXPECT_TRUE(log.empty());
  rig.loop.RunDueTimers();
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(Timers, RandomStartsStopsAndRestartsExpireByDueThenStartOrder) {
  // The clock sits just before the wrap so that dues straddle it.
  Rig rig((uint64_t{1} << 32) - 300);
  std::vector<int> log;
  constexpr int kOwners = 64;
  std::vector<std::unique_ptr<Owner>> owners;
  for (int id = 0; id < kOwners; ++id) owners.push_back(std::make_unique<Owner>(&rig.root, log, id));
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    // The model: for each waiting owner, its due offset and start number.
    struct Waiting {
      uint32_t due;
      int start;
      int id;
    };
    std::vector<Waiting> model;
    int starts = 0;
    for (int step = 0; step < 150; ++step) {
      const int id = static_cast<int>(random() % kOwners);
      std::erase_if(model, [id](const Waiting& w) { return w.id == id; });
      if (random() % 4 == 0) {
        owners[id]->timer.Stop();
      } else {
        const uint32_t delay = random() % 40;
        owners[id]->timer.Start(delay);
        model.push_back({delay, starts++, id});
      }
    }
    std::sort(model.begin(), model.end(), [](const Waiting& a, const Waiting& b) {
      return a.due != b.due ? a.due < b.due : a.start < b.start;
    });
    std::vector<int> expected;
    for (const Waiting& w : model) expected.push_back(w.id);
    log.clear();
    rig.clock.Advance(40);
    rig.loop.RunDueTimers();
    ASSERT_EQ(log, expected) << "round " << round;
  }
}

TEST(Timers, TimerRestartedFromItsHandlerWaitsForTheNextRun) {
  Rig rig(500);
  std::vector<int> log;
  Owner owner(&rig.root, log, 1);
  // With the clock standing still, a restart at delay 0 is due at once: it
  // must not keep the run going.
  owner.on_expire = [&] { owner.timer.Start(0); };
  owner.timer.Start(0);
  rig.loop.RunDueTimers();
  EXPECT_EQ(log.size(), 1u);
  rig.loop.RunDueTimers();
  EXPECT_EQ(log.size(), 2u);
  owner.on_expire = nullptr;
}

TEST(Timers, StoppedDestroyedAndRestartedTimersLeaveTheirLists) {
  Rig rig(500);
  std::vector<int> log;
  Owner kept(&rig.root, log, 1);
  auto dropped = std::make_unique<Owner>(&rig.root, log, 2);
  Owner stopped(&rig.root, log, 3);
  auto dropped_held = std::make_unique<Owner>(&rig.root, log, 4);
  Owner restarted(&rig.root, log, 5);
  kept.timer.Start(10);
  dropped->timer.Start(10);
  stopped.timer.Start(10, kTimerWhileActive);
  dropped_held->timer.Start(10, kTimerWhileActive);
  restarted.timer.Start(10);
  restarted.timer.Start(30);  // restarting moves it, it is not listed twice
  dropped.reset();
  rig.Pass(10);
  EXPECT_EQ(log, std::vector<int>{1});
  // The application is not active: both wait in the held list.
  EXPECT_TRUE(stopped.timer.IsHeld());
  stopped.timer.Stop();
  dropped_held.reset();
  kept.timer.Start(5);
  rig.loop.SetActive(true);
  rig.Pass(20);
  EXPECT_EQ(log, (std::vector<int>{1, 1, 5}));
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, true), LTimer::kNoTimerMs);
}

TEST(Timers, TimeToNextAnswersZeroForAHeldTimerThatMayFire) {
  platform::ManualClock clock(0);
  std::vector<int> log;
  LHandler root;
  Owner owner(&root, log, 1);
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, false), LTimer::kNoTimerMs);
  owner.timer.Start(100, kTimerWhileActive);
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, false), 100u);
  clock.Advance(150);
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, false), 0u);  // overdue, whatever its mode
  const LTimerRun run = LTimerRun::Begin();
  EXPECT_TRUE(LTimer::NextDue(run, nullptr, nullptr, false).IsEmpty());
  EXPECT_TRUE(owner.timer.IsHeld());
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, false), LTimer::kNoTimerMs);
  EXPECT_EQ(LTimer::TimeToNext(nullptr, nullptr, true), 0u);
  const LMessage expire = LTimer::NextDue(run, nullptr, nullptr, true);
  EXPECT_TRUE(expire.Is(LTimer_Expire));
  EXPECT_EQ(expire.Origin(), &owner.timer);
  EXPECT_EQ(expire.Receiver(), &owner);
}

TEST(Ticks, DifferencesKeepTheirSignAcrossTheWrap) {
  const LTicks before_wrap{0xFFFFFFF0u};
  const LTicks after_wrap = before_wrap + 0x20;
  EXPECT_EQ(after_wrap.ms, 0x10u);
  EXPECT_EQ(after_wrap - before_wrap, 0x20);
  EXPECT_EQ(before_wrap - after_wrap, -0x20);
  EXPECT_TRUE(before_wrap.IsReachedBy(after_wrap));
  EXPECT_FALSE(after_wrap.IsReachedBy(before_wrap));
  platform::ManualClock clock((uint64_t{7} << 32) + 42);
  EXPECT_EQ(LTicks::Now().ms, 42u);
}

}  // namespace

}  // namespace timer_test
