// The user interface's root handler on the headless main loop: deferred
// panes, focus requests climbing to the window's frame, and the mouse
// capture, which ends when its holder is destroyed.
#include "ui/panes/ui_root_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ui_root_handler_test {

namespace {

using pane_support::TestFrame;

class TestRoot : public CUIRootHandler {};

struct Rig {
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  TestRoot root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  TestFrame window{&root, {0, 0, 200, 100}};
};

// Counts what the root and the mouse state send it.
class CountingPane : public LPane {
 public:
  using LPane::LPane;
  LMessage Handle(const LMessage& in) override {
    if (in.Receiver() == this && in.Origin() == this && in.Is(LPane_Deferred)) {
      ++deferred;
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Release)) {
      ++releases;
      return LMessage::Empty();
    }
    return LPane::Handle(in);
  }
  int deferred = 0;
  int releases = 0;
};

TEST(UIRootHandler, DeferredPaneGetsOneDeferredOnTheNextTurn) {
  Rig rig;
  CountingPane pane(&rig.window, &rig.window);
  pane.Defer();
  pane.Defer();
  EXPECT_TRUE(rig.root.IsWaiting(&pane));
  EXPECT_EQ(pane.deferred, 0);
  rig.events.RunOnce(0);
  EXPECT_EQ(pane.deferred, 1);
  rig.events.RunOnce(0);
  EXPECT_EQ(pane.deferred, 1);
}

TEST(UIRootHandler, FocusRequestRunsDownFromTheWindowFrame) {
  Rig rig;
  LPane first(&rig.window, &rig.window), second(&rig.window, &rig.window);
  first.RequestFocus();
  EXPECT_TRUE(rig.window.HasFlags(LPane::kFocused));
  EXPECT_TRUE(first.HasFlags(LPane::kFocused));
  second.RequestFocus();
  EXPECT_FALSE(first.HasFlags(LPane::kFocused));
  EXPECT_TRUE(second.HasFlags(LPane::kFocused));
  EXPECT_EQ(rig.window.focused_child, &second);
}

TEST(UIRootHandler, CaptureGoesToTheAskingPaneAndEndsWithIt) {
  Rig rig;
  CountingPane holder(&rig.window, &rig.window);
  holder.RequestCapture();
  EXPECT_EQ(rig.mouse.Capture(), &holder);
  {
    auto next = std::make_unique<CountingPane>(&rig.window, &rig.window);
    next->RequestCapture();
    EXPECT_EQ(holder.releases, 1);  // the previous holder is told
    EXPECT_EQ(rig.mouse.Capture(), next.get());
  }  // destroyed while holding the capture
  EXPECT_EQ(rig.mouse.Capture(), nullptr);
  EXPECT_EQ(holder.releases, 1);
}

}  // namespace

}  // namespace ui_root_handler_test
