// The Console window's control messages on the headless platform, its driver
// on a manual host: go, pause and resume; the scene list's keys and the
// back time; what follows a finished fade (links with waits, auto-step after
// a crossfade by hand); the automatic trigger; the input-take button; and
// command lines typed into the command input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/native_text_field_headless.h"
#include "tests/support/control_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/console_win_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_ctl_test {

namespace {

// Milliseconds handed to Run when a test needs one short step, enough for a changed level,
// crossfader position or input to show up in the next check.
constexpr uint32_t kTurn = 23;
// The UTF-8 bytes of private-use code points, which AppKit uses for the up and down arrow keys.
const std::string kUpKey = "\xEF\x9C\x80";    // U+F700
const std::string kDownKey = "\xEF\x9C\x81";  // U+F701

// Both character strings get the same text, so a handler finds the same key whichever it reads,
// with or without a modifier.
platform::KeyEvent Key(const std::string& characters, uint32_t modifiers = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  event.modifiers = modifiers;
  return event;
}

class ConsoleControls : public window_support::WindowTest {
 protected:
  // StartFresh comes before the window is built, so the console is constructed on fresh settings.
  // SelectWindow then makes it the current window before a test sends it anything.
  void SetUp() override {
    console_win_test::StartFresh();
    window = std::make_unique<CConsoleWin>(&root, nullptr, &host, &driver);
    window->SelectWindow();
  }
  // The window goes first, while the root, host and driver it points to still exist. The settings
  // are shared by all consoles, so they are put back to defaults; otherwise a test that changes
  // ignore_arrow_keys or use_back_time would pass that on.
  void TearDown() override {
    window.reset();
    ConsoleLastSettings() = {};
    window_support::WindowTest::TearDown();
  }

  // Moves the manual clock on by `ms`, then hands over the events the host gathered, then runs the
  // timers now due. Time stands still between calls, so checks made without a Run in between see
  // the same instant.
  void Run(uint32_t ms) {
    host.Advance(ms);
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  // The last value sent out for a slot, counted from 1. It is also 0 when nothing has been sent
  // yet, so a test expecting 0 should first let output happen. Slot 0, or one past the frame's
  // end, makes at() throw.
  uint8_t Slot(uint32_t slot) {
    LHostLock lock(host);
    return chain.sink.Count() == 0 ? 0 : chain.sink.Last().slots.at(slot - 1);
  }
  // Sends one input frame under the host lock. Element 0 is slot 1, so {0, 0, 0, 0, 255} raises
  // slot 5.
  void Input(std::vector<uint8_t> slots) {
    LHostLock lock(host);
    chain.source.Send(std::move(slots));
  }
  LRecRef State() { return LRecRef(window->State().Root()); }
  // The selected scene's index from 0, or -1 when no scene is selected.
  int32_t Selected() { return window->State().Root()->GetI32(kCslSelectedScene); }
  // Scenes whose channel 1 is 10, 20, 30, ... and channel 2 the scene's
  // index; the scenes and the crossfader frame are shown.
  void AddScenes(uint32_t count) {
    // Scene display is switched on in the state first, and the window is selected again
    // afterwards.
    State().SetU8(nullptr, kCslSceneDisplay, 1);
    window->SelectWindow();
    for (uint32_t n = 0; n < count; ++n) {
      CSceneSet& scenes = window->Scenes();
      const auto i = static_cast<uint32_t>(scenes.AppendNew(nullptr));
      uint8_t frame[kSceneTurnSize] = {};
      // The frame is indexed by channel number from 1, so element 0 stays 0. Scene 2 gets 10 * 3 =
      // 30 on channel 1, and the tests recognise a scene by that value. The byte would wrap from
      // the 26th scene on (260 becomes 4).
      frame[1] = static_cast<uint8_t>(10 * (n + 1));
      frame[2] = static_cast<uint8_t>(n);
      scenes.SetLevels(nullptr, i, frame, kSceneTurnSize);
    }
  }
  // Sets the box and then sends its change message by hand to the crossfader frame, so it suits
  // only checks whose changes that frame handles.
  void Check(LStdCheck& check, bool on) {
    check.SetChecked(on);
    LMessage(LStdCheck_Change, &check, &window->CrossfaderFrame()).Send();
  }
  // A click on scene row `row`, as the list reports it.
  void ClickScene(int32_t row) {
    CPlomSceneList& list = window->SceneFrame().List();
    // The row is selected before the message goes out, so whoever handles the message finds the
    // new selection in the list.
    list.SelectSceneRow(row);
    LMessage(CPlomSceneList_Select, &list, list.Parent()).Send();
  }
  void FocusSceneList() {
    window->SceneFrame().List().RequestFocus();
    // A failed ASSERT leaves only this helper, not the calling test; the keys that follow would
    // then go to whatever has the focus.
    ASSERT_EQ(window->FocusTarget(), &window->SceneFrame().List());
  }
  void PressKey(const std::string& characters, uint32_t modifiers = 0) {
    // The key goes to the window's focus target at this moment, so a test has to focus the scene
    // list first.
    keys.DeliverKeyDown(Key(characters, modifiers), window->FocusTarget());
  }
  // The crossfader slider dragged by hand to `value`.
  void DragCrossfader(int32_t value) {
    // Press, drag and release follow one another with no time passing; the closing Run lets the
    // console react to the new position. In these tests 256 is the bank 0 end and 0 the bank 1
    // end.
    auto& slider = control_support::Headless(window->CrossfaderFrame().SliderA());
    ASSERT_TRUE(slider.Press());
    slider.Drag(value);
    slider.Release();
    Run(kTurn);
  }

  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  // The order of these members matters: the driver takes the host's address, the chain takes both,
  // and the window points to root, host and driver. Members are destroyed in reverse, so each goes
  // before what it uses.
  engine_test::ManualHost host;
  CCslDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<CConsoleWin> window;
};

TEST_F(ConsoleControls, GoPausesAndResumesWithTheSameRemainingTimes) {
  // The first four times are up wait, up fade, down wait and down fade. One second after go, the
  // rise has used 0.5 s of its 2.0 s and has 1.5 s left, while the fall has 3.0 - 1.0 = 2.0 s
  // left.
  window->SetFadeTimes({0.5f, 2.0f, 0.0f, 3.0f, 10.0f});
  window->State().SetGroupLevel(nullptr, 0, 0, 240);  // falls on the way to bank 1
  window->State().SetGroupLevel(nullptr, 1, 1, 200);  // rises
  Run(kTurn);
  LMessage(LStdCtl_Selected, &window->CrossfaderFrame().GoButton(), &window->CrossfaderFrame()).Send();
  Run(1000);
  CPlomCrossFader& fader = window->Fader();
  ASSERT_TRUE(fader.IsRunning());
  // Reads both remaining times under one host lock, so the pair belongs to the same moment.
  const auto left = [&] {
    LHostLock lock(host);
    return std::vector<float>{fader.GetUpFadeLeft(), fader.GetDownFadeLeft()};
  };
  const std::vector<float> before = left();
  EXPECT_NEAR(before[0], 1.5f, 0.05f);
  EXPECT_NEAR(before[1], 2.0f, 0.05f);
  LMessage(LStdCtl_Selected, &window->CrossfaderFrame().GoButton(), &window->CrossfaderFrame()).Send();
  EXPECT_TRUE(fader.IsPaused());
  // One step after the pause lets the last output settle before the held value is read.
  Run(kTurn);
  const uint8_t held = Slot(1);
  // Five seconds is longer than the whole 3 s fade, so a fade that secretly ran on would have
  // finished here.
  Run(5000);
  EXPECT_EQ(left(), before) << "a pause keeps every remaining time";
  EXPECT_EQ(Slot(1), held);
  LMessage(LStdCtl_Selected, &window->CrossfaderFrame().GoButton(), &window->CrossfaderFrame()).Send();
  EXPECT_TRUE(fader.IsRunning());
  Run(1000);
  EXPECT_NEAR(left()[1], 1.0f, 0.05f) << "the fade goes on from where it stood";
  // The fade has now run 1000 + 1000 + 1100 = 3100 ms without the pause, just past the 3 s fall.
  // Channel 1 has gone from 240 to 0 and channel 2 from 0 to 200.
  Run(1100);
  EXPECT_TRUE(fader.IsIdle());
  EXPECT_EQ(Slot(1), 0);
  EXPECT_EQ(Slot(2), 200);
}

TEST_F(ConsoleControls, GoWhileIdleFadesTowardsBank1WhenTheCrossfaderStandsAbove127) {
  struct Case {
    uint32_t position;
    uint32_t target;
  };
  // 128 and 127 are the two sides of the limit: 128 still fades to bank 1, 127 already to bank 0.
  // Each pass sets the position anew, because the fade before it left the crossfader at an end.
  for (const Case c : {Case{256, 1}, Case{128, 1}, Case{127, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.position);
    window->State().SetGroupLevel(nullptr, 0, 0, 50);
    window->State().SetGroupLevel(nullptr, 1, 0, 200);
    window->Output().SetXfadePositions(c.position, c.position, false);
    Run(kTurn);
    ASSERT_EQ(window->CrossfaderValue(), static_cast<int32_t>(c.position));
    window->Go();
    // The active bank is the target as soon as go is called, before any fade time has passed.
    EXPECT_EQ(window->Banks().ActiveBank(), c.target);
    Run(2600);
    EXPECT_TRUE(window->Fader().IsIdle());
    // The banks hold different levels on channel 1, so the output tells which one the fade
    // reached.
    EXPECT_EQ(Slot(1), c.target == 1 ? 200 : 50);
  }
}

TEST_F(ConsoleControls, ArrowKeysStepThroughTheScenesAndNeedControlWhileAFadeRuns) {
  AddScenes(4);
  Check(window->CrossfaderFrame().AutoLoadCheck(), true);
  Check(window->CrossfaderFrame().AutoFadeCheck(), true);
  FocusSceneList();
  PressKey(kDownKey);
  EXPECT_EQ(Selected(), -1) << "no scene to step from";

  ClickScene(0);
  Run(3000);  // the fade to scene 0 is over
  PressKey(kUpKey);
  EXPECT_EQ(Selected(), 0) << "nothing before the first scene";
  PressKey(kDownKey);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(window->CrossfaderScene(), 1);
  ASSERT_TRUE(window->Fader().IsRunning());

  // While the fade runs, with "ignore arrows" on, only Control moves.
  PressKey(kDownKey);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(window->CrossfaderScene(), 1);
  // The step is taken in the middle of the fade: the selection and the crossfader's scene both
  // move on to 2 without waiting for the end.
  PressKey(kDownKey, platform::kEventControl);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(window->CrossfaderScene(), 2);
  // With the setting off, a plain arrow works during a fade as well. TearDown restores the
  // default.
  ConsoleLastSettings().ignore_arrow_keys = false;
  PressKey(kUpKey);
  EXPECT_EQ(Selected(), 1);
  Run(3000);
  EXPECT_EQ(Slot(1), 20) << "scene 1's levels reach the output";

  // The space bar runs go: the crossfader stands at bank 1 now, so the fade
  // goes back to bank 0 (scene 0's levels), and a second space pauses it.
  PressKey(" ");
  EXPECT_TRUE(window->Fader().IsRunning());
  PressKey(" ");
  EXPECT_TRUE(window->Fader().IsPaused());
}

TEST_F(ConsoleControls, GoingBackToAnEarlierSceneFadesWithTheBackTime) {
  AddScenes(3);
  Check(window->CrossfaderFrame().AutoLoadCheck(), true);
  Check(window->CrossfaderFrame().AutoFadeCheck(), true);
  // Ordinary fades take 0.5 s both ways. The 3.0 s expected below is the back time the fresh
  // settings start with, as nothing here sets it.
  window->SetFadeTimes({0.0f, 0.5f, 0.0f, 0.5f, 10.0f});
  FocusSceneList();
  struct Case {
    const char* what;
    bool use_back_time;
    int32_t from;
    int32_t to;
    bool by_key;  // else a click
    float fade;   // both directions
  };
  const Case cases[] = {
      {"click on an earlier scene", true, 2, 0, false, 3.0f},
      {"up arrow", true, 2, 1, true, 3.0f},
      {"click on a later scene", true, 0, 2, false, 0.5f},
      {"down arrow", true, 0, 1, true, 0.5f},
      {"back time not in use", false, 2, 0, false, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Off while moving to the starting scene, since that move can itself go back: the third case
    // begins at scene 0 right after the second ended on scene 1. Only the step under test then
    // sees the case's setting.
    ConsoleLastSettings().use_back_time = false;
    ClickScene(c.from);
    Run(3500);
    ASSERT_EQ(window->CrossfaderScene(), c.from);
    ConsoleLastSettings().use_back_time = c.use_back_time;
    if (c.by_key) {
      PressKey(c.to < c.from ? kUpKey : kDownKey);
    } else {
      ClickScene(c.to);
    }
    ASSERT_EQ(window->CrossfaderScene(), c.to);
    // No time has passed since the step, so the fader still has its full fade time and the values
    // can be compared exactly.
    LHostLock lock(host);
    EXPECT_FLOAT_EQ(window->Fader().GetUpFadeLeft(), c.fade);
    EXPECT_FLOAT_EQ(window->Fader().GetDownFadeLeft(), c.fade);
  }
  EXPECT_EQ(window->FadeTimes().up_fade, 0.5f) << "the back time leaves the edits alone";
}

TEST_F(ConsoleControls, AFinishedFadeFollowsTheLinkAfterItsWait) {
  AddScenes(3);
  window->Scenes().SetLink(nullptr, 0, 2);  // scene 0 goes on to scene 2
  Check(window->CrossfaderFrame().AutoLoadCheck(), true);
  Check(window->CrossfaderFrame().AutoFadeCheck(), true);
  window->SceneFrame().SetWaitAndLink(true);
  State().SetU8(nullptr, kCslUseWait, 1);
  // The last value is the wait of 1 s, and it counts from the start of the fade, not its end. At
  // 800 ms the 0.5 s fade is over but the wait is not; at 1200 ms scene 2 is already fading in,
  // while 0.5 + 1.0 s would not have passed yet.
  window->SetFadeTimes({0.0f, 0.5f, 0.0f, 0.5f, 1.0f});
  ClickScene(0);
  Run(800);
  EXPECT_EQ(Slot(1), 10) << "scene 0 is up";
  EXPECT_EQ(window->CrossfaderScene(), 0) << "its wait is not over";
  Run(400);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(window->CrossfaderScene(), 2);
  EXPECT_TRUE(window->Fader().IsRunning());
  // Long enough for scene 2's fade and its own wait to run out, so a further step would have shown
  // by now.
  Run(1600);
  EXPECT_EQ(Slot(1), 30);
  EXPECT_EQ(Selected(), 2) << "scene 2 has no link";

  // Without links the fade just ends.
  window->SceneFrame().SetWaitAndLink(false);
  ClickScene(0);
  Run(3000);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Slot(1), 10);
}

TEST_F(ConsoleControls, OnlyTheEndOfATimedFadeFollowsALink) {
  AddScenes(3);
  window->Scenes().SetLink(nullptr, 0, 1);
  window->SceneFrame().SetWaitAndLink(true);
  Check(window->CrossfaderFrame().AutoLoadCheck(), true);
  ClickScene(0);  // no auto-fade: scene 0 waits in bank 1
  DragCrossfader(0);
  EXPECT_EQ(Slot(1), 10);
  EXPECT_EQ(Selected(), 0) << "a crossfade by hand is no timed fade";

  // A fade cut short by hand, then a command sending the crossfader to an end.
  Check(window->CrossfaderFrame().AutoFadeCheck(), true);
  ClickScene(0);
  // Stops partway through the timed fade, so that the drag takes over a running fade and leaves
  // the fader idle.
  Run(500);
  DragCrossfader(128);
  ASSERT_TRUE(window->Fader().IsIdle());
  window->Output().SetXfadePositions(256, 256, false);
  Run(kTurn);
  EXPECT_EQ(Selected(), 0) << "the fade did not run to its end";

  // A fade that ended long ago, then such a command.
  window->SceneFrame().SetWaitAndLink(false);
  // This fade ends while links are off, so its end goes by without a step. Switching links on
  // afterwards must not let a later arrival at an end count as that old one.
  ClickScene(0);
  Run(3000);
  ASSERT_EQ(Selected(), 0);
  ASSERT_EQ(window->Output().PositionA(), 0u);
  window->SceneFrame().SetWaitAndLink(true);
  window->Output().SetXfadePositions(256, 256, false);
  Run(kTurn);
  EXPECT_EQ(Selected(), 0) << "that end was taken already";
}

TEST_F(ConsoleControls, ACrossfadeByHandStepsToTheNextSceneWithAutoStep) {
  AddScenes(3);
  Check(window->CrossfaderFrame().AutoLoadCheck(), true);
  Check(window->CrossfaderFrame().AutoStepCheck(), true);
  ClickScene(0);  // the crossfader stands at bank 0: scene 0 goes into group 1
  EXPECT_EQ(window->State().GetGroupLevel(1, 0), 10);
  DragCrossfader(0);
  EXPECT_EQ(Slot(1), 10);
  // The hand reached bank 1, so the next scene is loaded into bank 0, the side no longer heard at
  // the output: scene 1's 10 * 2 = 20.
  EXPECT_EQ(window->State().GetGroupLevel(0, 0), 20) << "scene 1 waits on the other side";
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(window->CrossfaderScene(), 1);
  DragCrossfader(128);
  EXPECT_EQ(Selected(), 1) << "half way is no end";
  // Arriving at the bank 0 end puts scene 1 on the output and loads scene 2 (30) into bank 1.
  DragCrossfader(256);
  EXPECT_EQ(Slot(1), 20);
  EXPECT_EQ(window->State().GetGroupLevel(1, 0), 30);
  EXPECT_EQ(Selected(), 2);
  DragCrossfader(0);
  EXPECT_EQ(Slot(1), 30);
  EXPECT_EQ(Selected(), 2) << "no scene after the last";

  Check(window->CrossfaderFrame().AutoStepCheck(), false);
  ClickScene(0);  // the crossfader stands at bank 1: scene 0 goes into group 0
  DragCrossfader(256);
  EXPECT_EQ(Slot(1), 10);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(window->State().GetGroupLevel(1, 0), 30) << "nothing waits without auto-step";

  // After a timed fade to bank 1 the hand takes the crossfader back to bank 0.
  Check(window->CrossfaderFrame().AutoStepCheck(), true);
  Check(window->CrossfaderFrame().AutoFadeCheck(), true);
  // Scene 0 comes up in bank 1 by the timed fade. The hand then returns to bank 0, and that
  // arrival steps on: scene 1's level 20 goes into bank 1.
  ClickScene(0);
  Run(3000);
  ASSERT_EQ(window->Output().PositionA(), 0u);
  DragCrossfader(256);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(window->State().GetGroupLevel(1, 0), 20);
}

TEST_F(ConsoleControls, TheAutomaticTriggerRunsGoOncePerRisingEdge) {
  SCslInputSlots slots;
  // Slots count from 1, so this is the fifth element of the input frames below.
  slots.auto_trigger = 5;
  window->Output().SetInputSlots(slots);
  window->State().SetGroupLevel(nullptr, 1, 0, 200);
  // A low frame comes first, so that the 255 after it is a rise.
  Input({0, 0, 0, 0, 0});
  Run(kTurn);
  Input({0, 0, 0, 0, 255});
  Run(5 * kTurn);
  // Go pauses a running fade, so a second go would show up here as a pause.
  EXPECT_TRUE(window->Fader().IsRunning()) << "one go while the slot stays high";
  Input({0, 0, 0, 0, 50});
  Run(5 * kTurn);
  EXPECT_TRUE(window->Fader().IsRunning()) << "a falling edge runs go only with the toggle";
  Input({0, 0, 0, 0, 255});
  Run(kTurn);
  // The second rise runs go again, which pauses the fade. With the toggle on, the fall to 0 below
  // counts too and resumes it.
  EXPECT_TRUE(window->Fader().IsPaused());
  window->Output().SetAutoToggle(true);
  Input({0, 0, 0, 0, 0});
  Run(kTurn);
  EXPECT_TRUE(window->Fader().IsRunning());
}

TEST_F(ConsoleControls, TheInputTakeButtonTakesTheInputIntoTheLevels) {
  CStateButton& button = window->InputButton();
  Input({10, 20, 30});
  Run(kTurn);
  // The click switches the mode on, and the double-click that follows takes the whole input frame
  // into group 0. Group levels are indexed from 0, so channel 2's 20 is at index 1.
  LMessage(LStdCtl_Selected, &button, &window->ControlFrame()).Send();
  EXPECT_TRUE(button.IsOn());
  LMessage(CStateButton_DblClk, &button, &window->ControlFrame()).Send();
  EXPECT_EQ(window->State().GetGroupLevel(0, 1), 20);
  EXPECT_EQ(window->State().GetGroupLevel(0, 2), 30);
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->State().GetGroupLevel(0, 0), 0);
  EXPECT_EQ(window->State().GetGroupLevel(0, 2), 0) << "one undo step";

  // While the mode is on, each input channel that changes follows.
  window->State().SetGroupLevel(nullptr, 0, 0, 5);
  Input({10, 99, 30});
  Run(kTurn);
  EXPECT_EQ(window->State().GetGroupLevel(0, 0), 5) << "an unchanged input leaves the level";
  EXPECT_EQ(window->State().GetGroupLevel(0, 1), 99);
  // The next frame repeats 99 on channel 2 and changes only channel 3. Input is compared with the
  // previous input, not with the level, so the 7 survives.
  window->State().SetGroupLevel(nullptr, 0, 1, 7);  // the user takes channel 2 back
  Input({10, 99, 31});
  Run(kTurn);
  EXPECT_EQ(window->State().GetGroupLevel(0, 2), 31);
  EXPECT_EQ(window->State().GetGroupLevel(0, 1), 7) << "only what changed since the last note follows";
  LMessage(LStdCtl_Selected, &button, &window->ControlFrame()).Send();
  EXPECT_FALSE(button.IsOn());
  Input({10, 77, 30});
  Run(kTurn);
  EXPECT_EQ(window->State().GetGroupLevel(0, 1), 7) << "off, the input no longer follows";

  // Control-click in scene display records the input as a scene at once.
  State().SetU8(nullptr, kCslSceneDisplay, 1);
  // Control is read from the mouse state and not from the message, so it is set just for this
  // click and cleared right after.
  mouse.SetFlags(kModifierControl);
  LMessage(LStdCtl_Selected, &button, &window->ControlFrame()).Send();
  mouse.SetFlags(0);
  ASSERT_EQ(window->Scenes().Count(), 1u);
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle(window->Scenes().Scene(0)).GetLevels(levels, kSceneTurnSize);
  // Group 0 holds 7 on channel 2 while the last input was 77, so the 77 shows that the scene was
  // recorded from the input. The array is indexed by channel number, as in AddScenes.
  EXPECT_EQ(levels[2], 77);
  EXPECT_FALSE(button.IsOn()) << "the mode ends";
}

TEST_F(ConsoleControls, CommandLinesTypedIntoTheCommandInputSelectAndSetLevels) {
  window->SetCommandInputShown(true);
  // With 24 channels, "22-30" selects only channels 22 to 24 (indices 21 to 23), and the levels
  // beyond stay 0.
  LRecRef(window->State().Root()).SetI32(nullptr, kCslChannelCount, 24);
  CPlomConsoleList& list = window->ChannelList();
  struct Case {
    const char* line;
    bool percent;
    std::vector<uint32_t> preselected;
    std::vector<uint32_t> selected;  // 0-based channels
    std::vector<uint8_t> levels;     // channels 1..10 after Return (all start at 10)
  };
  // Each line starts from 10 on all channels. "3-1" is a range written backwards, and 100 percent
  // gives 255; +300 stops at 255 (10 + 300 is too much); -5 gives 5. "/50" names no channels and
  // so uses the selection already there, while "7" replaces that selection and sets no level.
  const Case cases[] = {
      {"3-1/100", true, {}, {0, 1, 2}, {255, 255, 255, 10, 10, 10, 10, 10, 10, 10}},
      {"1/+300", false, {}, {0}, {255, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"1-2/-5", false, {}, {0, 1}, {5, 5, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"/50", false, {4, 5}, {4, 5}, {10, 10, 10, 10, 50, 50, 10, 10, 10, 10}},
      {"7", false, {1}, {6}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"1-4 9/ff", false, {}, {0, 1, 2, 3, 8}, {255, 255, 255, 255, 10, 10, 10, 10, 255, 10}},
      {"22-30/*", false, {}, {21, 22, 23}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    State().SetU8(nullptr, kCslShowPercent, c.percent ? 1 : 0);
    for (uint32_t k = 0; k < 24; ++k) window->State().SetGroupLevel(nullptr, 0, k, 10);
    list.ClearSelection();
    for (uint32_t k : c.preselected) list.AddChannelToSelection(k);
    window->CommandInput().SetText("");
    window->CommandInput().RequestFocus();
    ASSERT_TRUE(window->CommandInput().IsEditing());
    // Fetched only after the input has the focus and is editing, so that the newest native field
    // is the command input's.
    auto& field = *platform::headless::SystemHeadlessTextFields().Newest();
    // Typed one character at a time, as the selection follows the text while it grows; levels wait
    // for Return.
    for (const char ch : std::string(c.line)) field.Type(std::string(1, ch));
    EXPECT_EQ(list.SelectedChannels(), c.selected) << "typing selects";
    EXPECT_EQ(window->State().GetGroupLevel(0, 0), 10) << "typing sets no level";
    field.PressKey(Key("\r"));
    EXPECT_EQ(list.SelectedChannels(), c.selected);
    std::vector<uint8_t> levels;
    for (uint32_t k = 0; k < 10; ++k) levels.push_back(window->State().GetGroupLevel(0, k));
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(field.Selection(), (platform::TextSelection{0, std::string(c.line).size()})) << "the line is selected";
    for (uint32_t k = 24; k < 30; ++k) EXPECT_EQ(window->State().GetGroupLevel(0, k), 0) << k;
    // A line that leaves these ten levels at 10 gives nothing to see undone here, so the undo
    // check is skipped for it.
    if (levels != std::vector<uint8_t>(10, 10)) {
      ASSERT_TRUE(window->UndoQueue().Replay(false));
      EXPECT_EQ(window->State().GetGroupLevel(0, 0), 10) << "one undo step";
    }
  }
  // The selection sets see the channel list's selection.
  EXPECT_EQ(window->SelectionSets().GetSelection(), list.SelectedChannelRegion());
}

TEST_F(ConsoleControls, ASelectionSetChosenInTheSuiteSelectsItsChannels) {
  // Each channel is one unit wide in the region and the right edge is not included: 2 to 4 means
  // channels 2 and 3, and 9 to 10 means channel 9.
  CLRegion channels = CLRegion::Create({2, 0, 4, 1});
  channels.Union(CLRegion::Create({9, 0, 10, 1}));
  window->SelectionSets().SetSelection(channels);
  LMessage(CPlomSelSetSuit_Select, &window->SelectionSets(), window.get()).Send();
  EXPECT_EQ(window->ChannelList().SelectedChannels(), (std::vector<uint32_t>{2, 3, 9}));
}

TEST_F(ConsoleControls, AClickElsewhereClearsTheChannelSelection) {
  window->ChannelList().AddChannelToSelection(3);
  LMessage(LMouse_Click, &mouse, &window->ControlFrame()).Send();
  EXPECT_TRUE(window->ChannelList().SelectedChannels().empty());
}

TEST_F(ConsoleControls, DraggingTheDividerRemembersTheFaderHeightForNewConsoles) {
  CListDivider& divider = window->Divider();
  // Where the global origin lies in the divider's coordinates. Subtracting it turns a local point
  // into the global one that the mouse state is given.
  const CLPoint origin = divider.GlobalToLocal({0, 0});
  const int32_t boundary = divider.Frame().top + window->ChannelList().CellHeight();
  const auto at = [&](int32_t y) {
    mouse.Update(nullptr, {divider.Frame().left + 30 - origin.x, y - origin.y}, 0);
  };
  // One unit above the boundary is close enough to catch the divider; DragPos is not negative once
  // a drag has begun. The pointer then moves to 60 below the boundary before the release.
  at(boundary - 1);
  LMessage(LMouse_Click, &mouse, &divider).Send();
  ASSERT_GE(divider.DragPos(), 0);
  at(boundary + 60);
  LMessage(LMouse_Move, &mouse, &divider).Send();
  LMessage(LMouse_Release, &mouse, &divider).Send();
  const int32_t height = window->State().Root()->GetI32(kCslSliderHeight);
  EXPECT_GT(height, 0);
  // The height is kept twice: in this window's state and in the shared settings that new consoles
  // start from.
  EXPECT_EQ(ConsoleLastSettings().fader_height, height);
}

}  // namespace

}  // namespace console_win_ctl_test
