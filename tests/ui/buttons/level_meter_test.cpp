// The level meter: clamping, the part it redraws, where it lights, and the
// decay driven by its timer on the main loop with a manual clock.
#include "ui/buttons/level_meter.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace level_meter_test {

namespace {

using pane_support::TestFrame;

// Runs a meter on a main loop whose time moves only when a test says so. The clock, the event
// loop, the root handler and the main loop are declared before the meter, so they exist before it
// and outlive it. Tests set a level, start the decay and then step through time with Pass.
class LevelMeterTest : public testing::Test {
 protected:
  LevelMeterTest() {
    meter.SetFrame({10, 10, 20, 110});  // 10 x 100: lights from the bottom
    meter.ChangeState(LPaneState::kShown);
  }
  // Advances the time in one jump and then runs the loop once. One large value therefore acts as a
  // stall, while several small ones act as a loop that keeps up.
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  TestFrame frame{nullptr, {0, 0, 200, 200}};
  CLevelMeter meter{&frame, &frame};
};

TEST_F(LevelMeterTest, LevelIsClampedToTheStepsAndStepsAreAtLeastOne) {
  struct Case {
    int32_t steps;
    int32_t level;
    int32_t want_steps;
    int32_t want_level;
  };
  // Steps are set before the level, so the level is clamped to the corrected count: steps 0 become
  // 1, and level 5 then becomes 1.
  const Case kCases[] = {
      {10, -3, 10, 0}, {10, 99, 10, 10}, {10, 7, 10, 7}, {0, 5, 1, 1}, {-4, 5, 1, 1}, {1000, 1000, 1000, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "steps " << c.steps << ", level " << c.level);
    meter.SetSteps(c.steps);
    meter.SetLevel(c.level);
    EXPECT_EQ(meter.Steps(), c.want_steps);
    EXPECT_EQ(meter.Level(), c.want_level);
    meter.SetLevel(0);
  }
  meter.SetSteps(10);
  meter.SetLevel(8);
  // The level is corrected inside SetSteps, from 8 to 4, without another SetLevel.
  meter.SetSteps(4);
  EXPECT_EQ(meter.Level(), 4) << "fewer steps pull the level down";
}

TEST_F(LevelMeterTest, ALevelChangeRedrawsOnlyTheBandBetweenOldAndNew) {
  meter.SetLevel(3);
  frame.invalidations.clear();
  meter.SetLevel(7);
  ASSERT_EQ(frame.invalidations.size(), 1u);
  // Ten steps over 100 pixels make 10 pixels a step, counted up from the bottom edge at 110. Level
  // 3 reaches up to 80 and level 7 up to 40, so the band runs from 40 to 80. The next check shows
  // that the direction of the change does not matter.
  EXPECT_EQ(frame.invalidations[0].redraw, CLRegion::Create({10, 40, 20, 80}));
  EXPECT_EQ(meter.ChangedRegion(7, 3), CLRegion::Create({10, 40, 20, 80}));
  meter.SetLevel(7);
  EXPECT_EQ(frame.invalidations.size(), 1u) << "the same level redraws nothing";

  meter.SetFrame({0, 0, 30, 8});  // wider than tall: lights from the left
  meter.SetSteps(4);
  EXPECT_EQ(meter.LitRect(1), (CLRect{0, 0, 8, 8})) << "30 / 4 = 7.5 rounds to 8";
  // Each edge is rounded from the full product and not summed from rounded steps: 3 * 7.5 = 22.5
  // becomes 23, where three steps of 8 would give 24.
  EXPECT_EQ(meter.ChangedRegion(1, 3), CLRegion::Create({8, 0, 23, 8}));
}

TEST_F(LevelMeterTest, DecayDropsOneStepEachIntervalAndStopsAtZero) {
  meter.SetLevel(10);
  meter.StartDecay();
  EXPECT_EQ(meter.StepIntervalMs(), 50u);
  std::vector<int32_t> levels;
  // Each round stops one millisecond short of the interval and then completes it, so the first
  // value of a pair shows no early drop and the second shows the step.
  for (int i = 0; i < 10; ++i) {
    Pass(49);
    levels.push_back(meter.Level());
    Pass(1);
    levels.push_back(meter.Level());
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0}));
  EXPECT_FALSE(meter.IsDecaying()) << "at 0 after 500 ms the timer stops";
}

TEST_F(LevelMeterTest, AStalledTimerDropsTheMissedStepsAndKeepsTheRhythm) {
  meter.SetLevel(10);
  meter.StartDecay();
  // A single wake at 170 ms takes three steps, 10 to 7, and the 20 ms left over still count.
  // Restarting the interval at the wake would put the next step at 220 instead of 200.
  Pass(170);  // steps due at 50, 100 and 150
  EXPECT_EQ(meter.Level(), 7);
  Pass(29);
  EXPECT_EQ(meter.Level(), 7);
  Pass(1);
  EXPECT_EQ(meter.Level(), 6) << "the next step is still due at 200";

  // Far more steps are due than the level has left, so the drop must end at 0 and not go negative.
  Pass(100000);
  EXPECT_EQ(meter.Level(), 0) << "a long stall drops no more than the level";
  EXPECT_FALSE(meter.IsDecaying());
}

TEST_F(LevelMeterTest, ManyStepsDecayEveryMillisecondWithoutHanging) {
  meter.SetSteps(1000);  // 1000 / 2000 ms would be 0
  // The intervals fit 1000 / (2 * steps) in whole numbers: 10 steps give 50 ms and 1 step gives
  // 500 ms. For 1000 steps the result would be 0, so it is raised to 1.
  EXPECT_EQ(meter.StepIntervalMs(), 1u);
  meter.SetLevel(1000);
  meter.StartDecay();
  Pass(10);  // the main loop wakes at most every 10 ms
  // Ten intervals of 1 ms have passed in one wake, so ten steps go at once.
  EXPECT_EQ(meter.Level(), 990);
  Pass(10);
  EXPECT_EQ(meter.Level(), 980);
  Pass(980);
  EXPECT_EQ(meter.Level(), 0);

  // Zero steps count as one, which gives the longest interval here, 500 ms.
  meter.SetSteps(0);
  EXPECT_EQ(meter.StepIntervalMs(), 500u);
  meter.SetLevel(1);
  meter.StartDecay();
  Pass(500);
  EXPECT_EQ(meter.Level(), 0);
}

TEST_F(LevelMeterTest, ColourModeFillsTheLitPartAfterTheHook) {
  std::vector<CLRect> hooked;
  meter.SetDrawHook([&](LDrawContext&, const CLRect& rect, int32_t code) {
    EXPECT_EQ(code, CLevelMeter::kHookCode);
    hooked.push_back(rect);
  });
  meter.SetLevel(5);
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
  meter.Draw(context);
  // The hook gets the whole frame, not just the lit part. Comparing the list also proves that it
  // ran exactly once; the check inside the hook would pass unnoticed if it were not called.
  EXPECT_EQ(hooked, (std::vector<CLRect>{{10, 10, 20, 110}}));
  ASSERT_EQ(surface.Calls().size(), 1u);
  // Level 5 of 10 lights 50 of the 100 pixels, so the fill starts at 110 - 50 = 60.
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{10, 60, 20, 110}));
  EXPECT_EQ(surface.Calls()[0].color, platform::Color::Rgb(0, 255, 0));
  EXPECT_EQ(meter.PrefWidth(0), 8);
}

}  // namespace

}  // namespace level_meter_test
