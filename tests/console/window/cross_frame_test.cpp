// The crossfader frame over the console's engine side and the headless
// controls: the countdown while a timed crossfade runs, the go button's
// blinking while it is paused, a hand on the crossfader slider, the time
// edits' last times, and the edits lined up with the scene list's columns.
#include "console/window/cross_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "engine/modules/last_used.h"
#include "foundation/threads/async.h"
#include "ui/numeric/num_edit.h"
#include "tests/support/console_support.h"
#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cross_frame_test {

namespace {

using control_support::Headless;

// Runs one crossfader frame against a real console engine whose clock moves only when a test moves
// it. A test sets times, levels or a fade on the engine, or presses, drags, clicks and types on
// the frame's controls, then reads the result from the other side: control texts and states, or
// the fader and the computed output. A change made directly on the fader or the banks reaches the
// frame through RefreshDisplay, so the tests call it before they look. Fixture, engine, last
// values and window share one thread and live for a single test.
class CrossFrameTest : public ::testing::Test {
 protected:
  // The resources are in place and the context has its last values before the frame is built,
  // which is why the frame is created here and not in a member initializer.
  CrossFrameTest() {
    layout_support::UseAppResources();
    context.last_used = &last;
    cross = std::make_unique<CrossFrame>(&window.frame, &context, 256);
  }

  // Both clocks move; the main thread's due timers run every millisecond.
  void Advance(uint32_t ms) {
    // Single steps let a timer run at the very millisecond it falls due. One jump of 500 would run
    // the timers only after the whole span, and checks such as unlit at 499 ms and lit at 500 ms
    // depend on the finer order.
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      module_test::RunDueTimers();
    }
  }
  // Types a value into a time edit and ends the entry with Return.
  void Type(CrossFrame::TimeEdit edit, const char* text) {
    // Setting the text alone ends no entry; the Enter message to the edit's parent does that, so
    // the value goes the way a typed one goes, through the limits and on to the last times and the
    // fader.
    CMonitorNumVol& field = cross->Edit(edit);
    field.SetText(text);
    LMessage(LNumEdit_Enter, &field, field.Parent()).Send();
  }
  // The text on display, which during a countdown is the remaining time and not the edit's own
  // value; Time() gives the latter.
  std::string Shown(CrossFrame::TimeEdit edit) { return cross->Edit(edit).GetText(); }
  bool GoLit() const { return cross->GoButton().IsOn(); }
  // Slot 1 of the console's output for an empty input.
  uint8_t OutputSlot1() {
    // The output is computed under the host's lock. A frame too short to hold slot 1 also reads as
    // 0, so a test that expects 0 is better preceded by one that expects a level.
    CDmxFrame frame;
    LHostLock lock(host);
    engine.output.ComputeOutput(frame);
    return frame.Length() > 1 ? frame[1] : 0;
  }

  // Order matters: the engine takes the host, the context is made from both, and the frame points
  // to the window and the context. Destruction runs backwards, so the frame goes first while all
  // it points to still exists.
  engine_test::ManualHost host;
  console_test::ConsoleEngine engine{&host};
  SLastUsedValues last;
  CConsoleContext context = engine.Context(&host);
  control_support::ControlFrame window;
  std::unique_ptr<CrossFrame> cross;
};

TEST(RemainingSeconds, AreRoundedUpAndEmptyOnceNothingIsLeft) {
  // Fractions round up, so 0.001 still shows 1 and the text empties only at zero or below. The
  // product of 12000 and 0.001f lands just above 12, where a plain ceiling would give 13.
  const struct {
    float seconds;
    const char* text;
  } kCases[] = {
      {-1.0f, ""}, {0.0f, ""}, {0.001f, "1"}, {1.0f, "1"}, {1.1f, "2"}, {2.5f, "3"}, {9.99f, "10"},
      {12000 * 0.001f, "12"},  // 12.000001: whole milliseconds count
      {999.9f, "1000"},
  };
  for (const auto& c : kCases) EXPECT_EQ(RemainingSecondsText(c.seconds), c.text) << c.seconds;
}

TEST_F(CrossFrameTest, AFreshFrameShowsTheDefaultTimesAndFullSliders) {
  const float kTimes[] = {0.0f, 0.0f, 2.5f, 2.5f, 10.0f};
  for (uint32_t i = 0; i < CrossFrame::kTimeEdits; ++i) {
    const auto edit = static_cast<CrossFrame::TimeEdit>(i);
    EXPECT_FLOAT_EQ(cross->Edit(edit).GetValue(), kTimes[i]) << i;
    EXPECT_FLOAT_EQ(cross->Time(edit), kTimes[i]) << i;
  }
  EXPECT_EQ(cross->SliderA().GetIntValue(), 256);
  EXPECT_EQ(cross->SliderB().GetIntValue(), 256);
  EXPECT_FALSE(cross->SliderB().IsVisible());
  EXPECT_EQ(cross->GoButton().GetTitle().View(), "Go");
  // A time set by code is held to the same upper limit as a typed one: 1500 becomes 999.9.
  cross->SetTime(CrossFrame::kWait, 1500.0f);
  EXPECT_FLOAT_EQ(cross->Time(CrossFrame::kWait), 999.9f);
}

TEST_F(CrossFrameTest, AutoLoadEnablesTheSceneTimeAndAutoFadeChecksWhichKeepTheirState) {
  // Checked while still disabled, so that the end of the test can tell a kept state from one that
  // was reset when auto load went on and off.
  cross->SceneTimeCheck().SetChecked(true);
  LStdCheck* const dependents[] = {&cross->SceneTimeCheck(), &cross->AutoFadeCheck()};
  for (LStdCheck* check : dependents) EXPECT_FALSE(check->HasFlags(LPane::kEnabled));
  ASSERT_TRUE(Headless(cross->AutoLoadCheck()).Click());
  EXPECT_TRUE(cross->AutoLoadCheck().IsChecked());
  EXPECT_EQ(window.dialog.seen.back(), "LStdCheck_Change");  // the window hears of it too
  for (LStdCheck* check : dependents) EXPECT_TRUE(check->HasFlags(LPane::kEnabled));
  ASSERT_TRUE(Headless(cross->AutoLoadCheck()).Click());
  for (LStdCheck* check : dependents) EXPECT_FALSE(check->HasFlags(LPane::kEnabled));
  EXPECT_TRUE(cross->SceneTimeCheck().IsChecked());
  EXPECT_FALSE(cross->AutoFadeCheck().IsChecked());
}

TEST_F(CrossFrameTest, TheTrianglesShowWhichBankTheCrossfadeMovesTowards) {
  // A filled triangle marks the target bank. In single view the down triangle stays hollow even
  // for bank 1, so the third case has no filled triangle at all.
  const struct {
    uint32_t target;
    uint8_t single_view;
    const char* up;
    const char* down;
  } kCases[] = {
      {0, 0, "\u25B2", "\u25BD"},
      {1, 0, "\u25B3", "\u25BC"},
      {1, 1, "\u25B3", "\u25BD"},
      {0, 1, "\u25B2", "\u25BD"},
  };
  for (const auto& c : kCases) {
    LRecRef(engine.state.Root()).SetU8(nullptr, kCslSingleView, c.single_view);
    engine.banks.SetActiveBank(c.target);
    cross->RefreshDisplay();
    EXPECT_EQ(cross->UpIndicator().Text(), c.up) << c.target << " " << int{c.single_view};
    EXPECT_EQ(cross->DownIndicator().Text(), c.down) << c.target << " " << int{c.single_view};
  }
  // The colours are checked in the state the last case left: bank 0 as the target, so up is green
  // and down is not.
  const LRGB green{0, 192, 0};
  EXPECT_EQ(cross->UpIndicator().Color()->Rgb(), green);
  EXPECT_NE(cross->DownIndicator().Color()->Rgb(), green);
}

TEST_F(CrossFrameTest, ARunningCrossfadeCountsDownAndTheEditsShowTheirOwnValuesAfterIt) {
  // These times go to the fader only, not to the edits. The edits' own up delay stays 0.0, which
  // is how the end of the test can tell the edits' values from the fader's.
  engine.fader.SetUpDelay(1.0f);
  engine.fader.SetUpFade(2.5f);
  engine.fader.SetDownFade(1.2f);
  engine.output.StartCrossfade(0, nullptr);
  cross->RefreshDisplay();
  EXPECT_TRUE(cross->IsCountingDown());
  EXPECT_TRUE(GoLit());
  EXPECT_EQ(Shown(CrossFrame::kUpDelay), "1");
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "3");
  // Up fade: 2.5 s less 0.1 s leaves 2.4, shown as 3. The down fade has no delay and has run 1.1
  // of its 1.2 s, so 0.1 s is left and shows as 1.
  Advance(1100);  // the delay is over, 0.1 s of the up fade done
  cross->RefreshDisplay();
  EXPECT_EQ(Shown(CrossFrame::kUpDelay), "");
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "3");
  EXPECT_EQ(Shown(CrossFrame::kDownFade), "1");
  EXPECT_EQ(Shown(CrossFrame::kDownDelay), "");
  EXPECT_FLOAT_EQ(cross->Time(CrossFrame::kUpFade), 2.5f);  // its own value meanwhile
  // 3.6 s in all, just past the 3.5 s that the up delay and up fade take together, so the fader is
  // idle.
  Advance(2500);
  ASSERT_TRUE(engine.fader.IsIdle());
  cross->RefreshDisplay();
  EXPECT_FALSE(cross->IsCountingDown());
  EXPECT_FALSE(GoLit());
  EXPECT_EQ(Shown(CrossFrame::kUpDelay), "0.0");
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "2.5");
  EXPECT_EQ(Shown(CrossFrame::kWait), "10.0");
}

TEST_F(CrossFrameTest, ATimeSetDuringTheCountdownShowsWhenItEndsOrTheEditIsFocused) {
  engine.fader.SetUpFade(2.5f);
  engine.output.StartCrossfade(0, nullptr);
  cross->RefreshDisplay();
  // The new value is stored at once, but the text goes on showing the 2.5 s left as 3 until the
  // countdown ends.
  cross->SetTime(CrossFrame::kUpFade, 4.0f);
  cross->SetTime(CrossFrame::kDownFade, 1.5f);
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "3");
  CMonitorNumVol& down_fade = cross->Edit(CrossFrame::kDownFade);
  // Focus takes this one edit out of the countdown so that its own value can be edited; the
  // refresh below must not put the remaining time back over it.
  down_fade.ChangeState(LPaneState::kFocus);
  EXPECT_FALSE(down_fade.IsMonitoring());
  EXPECT_EQ(Shown(CrossFrame::kDownFade), "1.5");
  EXPECT_FALSE(down_fade.TextColor());
  cross->RefreshDisplay();
  EXPECT_EQ(Shown(CrossFrame::kDownFade), "1.5");
  engine.fader.Stop();
  cross->RefreshDisplay();
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "4.0");
}

TEST_F(CrossFrameTest, ThePausedGoButtonBlinksEveryHalfSecondUntilTheFadeGoesOn) {
  engine.fader.SetUpFade(2.0f);
  engine.output.StartCrossfade(0, nullptr);
  Advance(500);
  engine.fader.Pause();
  cross->RefreshDisplay();
  const struct {
    uint32_t after_ms;  // since the pause
    // Counted from the pause, the button is lit in every second half second: 999 / 500 gives 1,
    // lit, and 1000 / 500 gives 2, unlit. It starts unlit.
    bool lit;
  } kPhases[] = {{0, false}, {499, false}, {500, true}, {999, true}, {1000, false}, {1500, true}, {2000, false}};
  uint32_t now = 0;
  for (const auto& phase : kPhases) {
    // The phases are absolute times, so only the difference is advanced. They must ascend, as the
    // unsigned subtraction would wrap to a huge count.
    Advance(phase.after_ms - now);
    now = phase.after_ms;
    cross->RefreshDisplay();  // as the window's notifier does meanwhile: no new phase
    EXPECT_EQ(GoLit(), phase.lit) << phase.after_ms << " ms";
  }
  // 0.5 s of the 2 s had run before the pause. The 1.5 s left still shows as 2 although the clock
  // has moved 2 s since.
  EXPECT_EQ(Shown(CrossFrame::kUpFade), "2");  // the remaining times stay
  engine.fader.Resume();
  cross->RefreshDisplay();
  EXPECT_TRUE(GoLit());
  // A full blink phase passes with 1 s of the fade still to run; a blink timer left over from the
  // pause would have turned the button off.
  Advance(500);
  EXPECT_TRUE(GoLit());
}

TEST_F(CrossFrameTest, AHandOnTheSliderPausesTheFadeAndThenDrivesTheMixByHand) {
  // Different levels in the two banks make the slot's value tell the position of the mix.
  engine.state.SetGroupLevel(nullptr, 0, 0, 0);
  engine.state.SetGroupLevel(nullptr, 1, 0, 200);
  engine.output.StartCrossfade(1, nullptr);
  Advance(500);
  ASSERT_TRUE(engine.fader.IsRunning());
  auto& slider = Headless(cross->SliderA());
  ASSERT_TRUE(slider.Press());
  EXPECT_TRUE(engine.fader.IsPaused());
  // Pressing only paused the fade; the first drag ends it and moves both sides together. Position
  // 64 of 256 leaves bank 1 a share of 192 / 256, and 200 * 192 / 256 is 150.
  slider.Drag(64);
  EXPECT_TRUE(engine.fader.IsIdle());
  EXPECT_EQ(engine.output.PositionA(), 64u);
  EXPECT_EQ(engine.output.PositionB(), 64u);
  // Bank 0 at 0, bank 1 at 200: a quarter of the way from bank 1 to bank 0.
  EXPECT_EQ(OutputSlot1(), 150);
  slider.Drag(256);
  slider.Release();
  EXPECT_EQ(OutputSlot1(), 0);

  // With the dual crossfader slider B drives the falling channels' side.
  cross->SetDualCrossfader(true);
  EXPECT_TRUE(cross->SliderB().IsVisible());
  auto& sub = Headless(cross->SliderB());
  ASSERT_TRUE(sub.Press());
  sub.Drag(32);
  sub.Release();
  EXPECT_EQ(engine.output.PositionA(), 256u);
  EXPECT_EQ(engine.output.PositionB(), 32u);
  // Without its own slider, side B falls back to side A's position, from 32 to 256.
  cross->SetDualCrossfader(false);
  EXPECT_FALSE(cross->SliderB().IsVisible());
  EXPECT_EQ(engine.output.PositionB(), 256u);
}

TEST_F(CrossFrameTest, AFixedTimeBecomesTheLastTimeAndTheCrossfadersTime) {
  // The pointers to members let one loop check each edit against its own last value and its own
  // fader time, so crossed wiring between two edits would show. The different times serve the same
  // end.
  const struct {
    CrossFrame::TimeEdit edit;
    const char* typed;
    float seconds;
    double SLastUsedValues::*last;
    float (CPlomCrossFader::*left)() const;
  } kEdits[] = {
      {CrossFrame::kUpDelay, "3.5", 3.5f, &SLastUsedValues::up_delay, &CPlomCrossFader::GetUpDelayLeft},
      {CrossFrame::kDownDelay, "4.5", 4.5f, &SLastUsedValues::down_delay, &CPlomCrossFader::GetDownDelayLeft},
      {CrossFrame::kUpFade, "5.5", 5.5f, &SLastUsedValues::up_fade, &CPlomCrossFader::GetUpFadeLeft},
      {CrossFrame::kDownFade, "6.5", 6.5f, &SLastUsedValues::down_fade, &CPlomCrossFader::GetDownFadeLeft},
      {CrossFrame::kWait, "7.5", 7.5f, &SLastUsedValues::wait, &CPlomCrossFader::GetWaitLeft},
  };
  for (const auto& e : kEdits) {
    Type(e.edit, e.typed);
    EXPECT_DOUBLE_EQ(last.*e.last, e.seconds) << e.typed;
    EXPECT_FLOAT_EQ(cross->Time(e.edit), e.seconds) << e.typed;
  }
  // The clock does not move after the start, so the time left is still the full time set.
  engine.fader.Start(0.0f);
  for (const auto& e : kEdits) EXPECT_FLOAT_EQ((engine.fader.*e.left)(), e.seconds) << e.typed;
  engine.fader.Stop();

  Type(CrossFrame::kWait, "1200");  // clamped by the edit
  // 999.9 has no exact float, so the expected value is widened from the float as well; the double
  // 999.9 would not match.
  EXPECT_DOUBLE_EQ(last.wait, static_cast<double>(999.9f));
  cross->Place({200, 250, 300, 350, 400}, true, false);
  // Only the fader's down fade follows in simple mode. The last down fade keeps the 6.5 typed
  // earlier.
  Type(CrossFrame::kUpFade, "1.5");  // in simple mode also the down fade
  engine.fader.Start(0.0f);
  EXPECT_FLOAT_EQ(engine.fader.GetDownFadeLeft(), 1.5f);
  EXPECT_DOUBLE_EQ(last.down_fade, 6.5);
}

TEST_F(CrossFrameTest, PlaceLinesTheEditsUpWithTheSceneListColumns) {
  cross->SetFrame({0, 0, 700, cross->PrefHeight(0)});
  const std::array<int32_t, 5> kColumns = {300, 360, 420, 480, 540};
  cross->Place(kColumns, false, true);
  for (uint32_t i = 0; i < CrossFrame::kTimeEdits; ++i) {
    const CMonitorNumVol& edit = cross->Edit(static_cast<CrossFrame::TimeEdit>(i));
    EXPECT_TRUE(edit.IsVisible()) << i;
    EXPECT_EQ(edit.Frame().left, kColumns[i]) << i;
  }
  const CLRect go = cross->GoButton().Frame();
  EXPECT_LE(cross->DownIndicator().Frame().right, kColumns[0]);
  // Right edges are exclusive, so the triangle may start exactly at go.right: touching is allowed,
  // overlapping is not.
  EXPECT_GT(cross->DownIndicator().Frame().left, go.right - 1);
  EXPECT_EQ(cross->Edit(CrossFrame::kUpFade).Frame().top, cross->Edit(CrossFrame::kWait).Frame().top);

  // Simple mode: the one fade edit stands in the first column; no wait.
  cross->Place(kColumns, true, false);
  for (CrossFrame::TimeEdit hidden :
       {CrossFrame::kUpDelay, CrossFrame::kDownDelay, CrossFrame::kDownFade, CrossFrame::kWait}) {
    EXPECT_FALSE(cross->Edit(hidden).IsVisible()) << hidden;
  }
  EXPECT_TRUE(cross->Edit(CrossFrame::kUpFade).IsVisible());
  EXPECT_EQ(cross->Edit(CrossFrame::kUpFade).Frame().left, kColumns[0]);

  // The dual crossfader's slider B takes a row of its own below slider A.
  const int32_t height = cross->PrefHeight(0);
  cross->SetDualCrossfader(true);
  EXPECT_GT(cross->PrefHeight(0), height);
  // The preferred height grows with the second slider, so the frame is sized again before the rows
  // are compared: slider A, slider B, then the checks.
  cross->SetFrame({0, 0, 700, cross->PrefHeight(0)});
  EXPECT_GE(cross->SliderB().Frame().top, cross->SliderA().Frame().bottom);
  EXPECT_GE(cross->AutoLoadCheck().Frame().top, cross->SliderB().Frame().bottom);
}

}  // namespace

}  // namespace cross_frame_test
