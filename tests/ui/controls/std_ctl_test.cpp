// Native control panes on the headless backend: where the platform control
// is placed and what of it can be seen, when it is enabled, placements asked
// for during a paint, stamping into a drawing context, and presses.
#include "ui/controls/std_ctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/native_control_headless.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/window_support.h"
#include "ui/controls/std_button.h"
#include "ui/panes/pane_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_ctl_test {

namespace {

using platform::headless::HeadlessNativeControl;
using window_support::WindowOwner;

// The cast is unchecked and Native() is dereferenced, so this may only be asked of a control that
// was built with a parent; one built with nullptr has no platform control.
HeadlessNativeControl& Headless(const LStdCtl& control) {
  return static_cast<HeadlessNativeControl&>(*control.Native());
}

// A module window at (100, 100) of 200 x 100 with an inner frame at
// (10, 10, 110, 60) of its content.
class StdCtlTest : public window_support::WindowTest {
 protected:
  StdCtlTest() {
    window = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetWindowContentRect({100, 100, 300, 200});
    inner = std::make_unique<LFrame>(window.get(), window.get());
    inner->SetFrame({10, 10, 110, 60});
  }
  // The inner frame goes before the window that is its parent, and both go before the base fixture
  // tears down. Left to the destructors, they would outlive TearDown.
  void TearDown() override {
    inner.reset();
    window.reset();
    WindowTest::TearDown();
  }

  // Declared ahead of the window because the window is given its address and must not outlive it.
  WindowOwner owner;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<LFrame> inner;
};

TEST_F(StdCtlTest, TheControlShowsOverItsPaneAndOnlyWhereItsParentsLetItBeSeen) {
  LStdButton button(inner.get());
  HeadlessNativeControl& native = Headless(button);
  EXPECT_EQ(native.Host(), window->Window()->Native());
  // The frame is in the inner frame's coordinates. Adding that frame's origin (10, 10) gives {70,
  // 15, 150, 35} in the window, and the inner right edge at 110 then cuts off the last 40.
  button.SetFrame({60, 5, 140, 25});
  EXPECT_FALSE(native.IsPlaced()) << "off screen while the window is not";

  window->ShowWindow();
  ASSERT_TRUE(native.IsPlaced());
  EXPECT_EQ(native.PlacedFrame(), (platform::Rect{70, 15, 150, 35})) << "the pane's frame in window coordinates";
  EXPECT_EQ(native.VisiblePart(), (platform::Rect{70, 15, 110, 35})) << "cut at the inner frame's right edge";

  // Moves the parent alone, without touching the button. Its left edge goes from 10 to 20, so 60
  // becomes 80 and 140 becomes 160; the new right edge at 200 no longer cuts anything.
  inner->SetFrame({20, 10, 200, 60});
  EXPECT_EQ(native.PlacedFrame(), (platform::Rect{80, 15, 160, 35})) << "follows its parent";
  EXPECT_EQ(native.VisiblePart(), native.PlacedFrame());

  inner->ChangeState(LPaneState::kHide);
  EXPECT_FALSE(native.IsPlaced());
  inner->ChangeState(LPaneState::kShow);
  EXPECT_TRUE(native.IsPlaced());
  button.ChangeState(LPaneState::kHide);
  EXPECT_FALSE(native.IsPlaced());
  button.ChangeState(LPaneState::kShow);
  button.SetFrame({});
  EXPECT_FALSE(native.IsPlaced()) << "an empty frame";
  // The inner frame is now 180 wide, so a child starting at 190 has no part inside it.
  button.SetFrame({190, 0, 220, 20});
  EXPECT_FALSE(native.IsPlaced()) << "wholly outside its parent";
  // Puts the button back in view first, so that hiding the window is the only thing left that can
  // take the control off screen.
  button.SetFrame({0, 0, 20, 20});
  window->HideWindow();
  EXPECT_FALSE(native.IsPlaced());
}

TEST_F(StdCtlTest, ThePlatformControlIsEnabledOnlyWhileThePaneIsEnabledActiveAndNotClickThrough) {
  window->SelectWindow();
  LStdButton button(inner.get());
  HeadlessNativeControl& native = Headless(button);
  EXPECT_TRUE(native.IsEnabled());
  struct Step {
    LPaneState state;
    bool enabled;
  };
  // All steps act on one button, and each state that switches the control off is undone by the
  // next step. So every false has a single cause, and every true shows that the cause was lifted.
  const Step kSteps[] = {
      {LPaneState::kDisable, false},
      {LPaneState::kEnable, true},           {LPaneState::kDeactivate, false},
      {LPaneState::kActivate, true},         {LPaneState::kClickThrough, false},
      {LPaneState::kNoClickThrough, true},   {LPaneState::kInClickThrough, false},
      {LPaneState::kNotInClickThrough, true},
  };
  for (const Step& step : kSteps) {
    button.ChangeState(step.state);
    EXPECT_EQ(native.IsEnabled(), step.enabled) << "after code " << static_cast<int>(step.state);
  }
  // Here the window changes state and not the button, so the platform control has to follow a
  // state handed down from its parents.
  window->ChangeState(LPaneState::kDeactivate);
  EXPECT_FALSE(native.IsEnabled()) << "its window went inactive";
}

// Moves the control while the window paints, as a cell prototype does when
// it stamps a cell.
class MovingPane final : public LPane {
 public:
  MovingPane(LPane& parent, LStdCtl& control) : LPane(&parent, &parent), m_control(control) {}
  // Draws nothing: its only use is to call SetFrame at a moment when the window is known to be
  // painting.
  void Draw(LDrawContext&) override { m_control.SetFrame({0, 40, 30, 60}); }

 private:
  LStdCtl& m_control;
};

TEST_F(StdCtlTest, APlacementAskedForDuringAPaintWaitsUntilThePaintIsOver) {
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  // The loop has to exist before the paint, since the placement that was put off is carried out in
  // one of its turns.
  CMainLoopBase loop{&root, events};
  window->ShowWindow();
  // A direct child of the window, so its frame and the placed frame are the same numbers.
  LStdButton button(window.get());
  button.SetFrame({0, 0, 30, 20});
  MovingPane mover(*window, button);
  mover.SetFrame({0, 70, 10, 80});

  // Paints at once, so MovingPane::Draw has already asked for {0, 40, 30, 60} when this returns.
  // The old placement must still stand, because only the loop's next turn may move the platform
  // control.
  window_support::Headless(*window).UpdateNow();
  EXPECT_EQ(Headless(button).PlacedFrame(), (platform::Rect{0, 0, 30, 20})) << "not during the paint";
  clock.Advance(10);  // the main loop's timers wake at least this far ahead
  events.RunOnce(0);
  EXPECT_EQ(Headless(button).PlacedFrame(), (platform::Rect{0, 40, 30, 60}));
}

TEST_F(StdCtlTest, AControlOffScreenIsDrawnIntoTheContextAndOneOnScreenPaintsItself) {
  LStdButton button(inner.get());
  button.SetTitle("Go");
  // The window has not been shown yet, so the control is not placed and Draw has to stamp it into
  // the context.
  button.SetFrame({5, 5, 65, 25});
  platform::headless::RecordingDrawContext surface;
  LDrawEnv env;
  env.graphics = &surface;
  env.clip = CLRegion::Create({0, 0, 200, 100});
  {
    LPaneContext context(env);
    button.Draw(context);
  }
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_EQ(surface.Calls()[0].text, "Go");
  // The context starts at the surface's own origin and Draw is called directly, so the inner
  // frame's offset of 10 is not added.
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{5, 5, 65, 25}));

  window->ShowWindow();
  ASSERT_TRUE(Headless(button).IsPlaced());
  {
    LPaneContext context(env);
    button.Draw(context);
  }
  // Still the one call from before: a placed control adds nothing to the context, otherwise it
  // would be painted twice.
  EXPECT_EQ(surface.Calls().size(), 1u);
}

// Records the control's messages; passes on everything else.
class FocusOwner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    // Every message is kept by its id and answered with an empty one, so the list shows both what
    // the control sent and in which order.
    seen.emplace_back(in.Id());
    return LMessage::Empty();
  }
  std::vector<std::string> seen;
};

TEST_F(StdCtlTest, APressAsksForTheFocusOnClicksAndAnInactiveControlRefusesIt) {
  FocusOwner parent_owner;
  LFrame parent(&parent_owner, nullptr);
  // This frame is neither shown nor selected as a window, so the states a press depends on are set
  // by hand.
  parent.ChangeState(LPaneState::kShown);
  parent.ChangeState(LPaneState::kActivate);
  LStdButton button(&parent);
  button.SetFrame({0, 0, 60, 20});
  HeadlessNativeControl& native = Headless(button);
  // Drops whatever the set-up sent, so that the lists below hold the press alone.
  parent_owner.seen.clear();

  EXPECT_TRUE(native.Click());
  EXPECT_EQ(parent_owner.seen, (std::vector<std::string>{"LStdCtl_Selected"}));
  parent_owner.seen.clear();
  button.ChangeState(LPaneState::kFocusOnClick);
  EXPECT_TRUE(native.Click());
  // The focus is asked for before the press is reported, so the owner hears of the press with the
  // focus request already made.
  EXPECT_EQ(parent_owner.seen, (std::vector<std::string>{"LPane_ReqFocus", "LStdCtl_Selected"}));
  parent_owner.seen.clear();
  button.ChangeState(LPaneState::kDeactivate);
  // Deactivating the pane also switches the platform control off. Switching it back on leaves the
  // pane's own state as the reason for refusing the press.
  native.SetEnabled(true);  // as if the platform had not caught up
  EXPECT_FALSE(native.Click());
  EXPECT_TRUE(parent_owner.seen.empty());
}

TEST(StdCtl, AControlWithoutAParentHasNoPlatformControlAndAnswersEmpty) {
  LStdButton button(nullptr);
  EXPECT_EQ(button.Native(), nullptr);
  button.SetTitle("OK");
  // The title is dropped and not kept for later: with no platform control to hold it, reading it
  // back gives an empty string.
  EXPECT_TRUE(button.GetTitle().IsEmpty());
  EXPECT_EQ(button.GetIntValue(), 0);
}

}  // namespace

}  // namespace std_ctl_test
