// Embedded view frames on the headless desktop: the view follows the frame's
// size, being put into a window shows and activates the frame, destroying
// the frame takes the view out of its window, and the frame's panes draw on
// the view's surface at the view's coordinates.
#include "ui/frames/embedded_view_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/window_support.h"
#include "ui/draw/fill_rect.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace embedded_view_frame_test {

namespace {

using platform::Color;
using platform::Rect;
using platform::headless::HeadlessEmbeddedView;
using window_support::Desktop;
using window_support::Headless;
using window_support::WindowOwner;

// Fills its frame with its colour and keeps every state change it is told.
class RecordingPane final : public LPane {
 public:
  RecordingPane(LPane& parent, LHandle<LColorSpec> color) : LPane(&parent, &parent), m_color(std::move(color)) {}
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }
  // The state is noted and then passed on to LPane, so the recording does not replace the usual
  // handling.
  void StateChanged(LPaneState state) override {
    states.push_back(state);
    LPane::StateChanged(state);
  }

  std::vector<LPaneState> states;

 private:
  LHandle<LColorSpec> m_color;
};

class EmbeddedViewFrameTest : public window_support::WindowTest {
 protected:
  // The cast holds because these tests run on the headless desktop, whose embedded views are of
  // this type.
  static HeadlessEmbeddedView& View(const LEmbeddedViewFrame& frame) {
    return static_cast<HeadlessEmbeddedView&>(*frame.View());
  }

  // The window goes before the base class tears down. Left to the destructor, it would outlive
  // that step. The reference called window is dead from here on.
  void TearDown() override {
    window_frame.reset();
    WindowTest::TearDown();
  }

  WindowOwner owner;
  // The order of these members matters: the window is built with the address of owner, and the
  // reference after it binds to the finished window.
  std::unique_ptr<LFrame> window_frame =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame& window = *window_frame;
};

TEST_F(EmbeddedViewFrameTest, ViewTakesTheFramesWidthAndHeightAndKeepsItsPlaceInTheWindow) {
  LEmbeddedViewFrame frame(&owner, window.Window()->Native());
  HeadlessEmbeddedView& view = View(frame);
  frame.SetFrame({10, 20, 110, 70});
  // The view takes the size 100 by 50 from the frame but not its corner (10, 20), and so starts at
  // (0, 0).
  EXPECT_EQ(view.Frame(), (Rect{0, 0, 100, 50}));

  view.SetFrame({5, 6, 105, 56});
  frame.SetFrame({10, 20, 40, 60});
  // The new size is 30 by 40. Added to the view's own corner (5, 6), that gives {5, 6, 35, 46}.
  EXPECT_EQ(view.Frame(), (Rect{5, 6, 35, 46}));
  frame.SetFrame({0, 0, 30, 40});  // moved, same size: the view stays
  EXPECT_EQ(view.Frames().back(), (Rect{5, 6, 35, 46}));
}

TEST_F(EmbeddedViewFrameTest, PuttingTheViewIntoAWindowTellsTheFrameItIsShownThenActive) {
  LEmbeddedViewFrame frame(&owner);
  // The pane is added before the view is attached, so it is there to hear the states the frame
  // passes down.
  RecordingPane pane(frame, LColorSpec::FromRGB(255, 0, 0));
  EXPECT_EQ(frame.View()->Host(), nullptr);
  EXPECT_FALSE(frame.HasFlags(LPane::kShown));
  EXPECT_TRUE(pane.states.empty()) << "nothing happens before the view is in a window";

  frame.View()->AttachTo(*window.Window()->Native());
  EXPECT_EQ(frame.View()->Host(), window.Window()->Native());
  EXPECT_TRUE(frame.HasFlags(LPane::kShown));
  EXPECT_TRUE(frame.HasFlags(LPane::kActive));
  // The order is part of the check: shown comes before active, and each arrives once.
  EXPECT_EQ(pane.states, (std::vector<LPaneState>{LPaneState::kShown, LPaneState::kActivate}));

  pane.states.clear();
  frame.View()->AttachTo(*window.Window()->Native());
  EXPECT_TRUE(pane.states.empty()) << "a view already in a window is not put in again";

  // Given a window in its constructor, the frame is attached at once and ends in the same state as
  // one attached later.
  LEmbeddedViewFrame born_inside(&owner, window.Window()->Native());
  EXPECT_TRUE(born_inside.HasFlags(LPane::kShown | LPane::kActive));
}

TEST_F(EmbeddedViewFrameTest, DestroyingTheFrameRemovesItsViewFromTheWindow) {
  const platform::NativeWindow& native = *window.Window()->Native();
  // Held by pointer so that this frame can be destroyed in the middle of the test while the second
  // one stays.
  auto first = std::make_unique<LEmbeddedViewFrame>(&owner, window.Window()->Native());
  LEmbeddedViewFrame second(&owner, window.Window()->Native());
  ASSERT_EQ(Desktop().ViewsIn(native).size(), 2u);

  first.reset();
  // Comparing the views themselves, and not just their number, shows that the right one was
  // removed.
  EXPECT_EQ(Desktop().ViewsIn(native), (std::vector<HeadlessEmbeddedView*>{&View(second)}));
}

TEST_F(EmbeddedViewFrameTest, PanesDrawOnTheViewsSurfaceFromTheViewsTopLeft) {
  LEmbeddedViewFrame frame(&owner);
  frame.SetBackground(LColorSpec::FromRGB(200, 200, 200));
  // The frame's corner is at (50, 40), yet the fills below start at (0, 0): what is drawn is
  // measured from the view's corner, and only the size 100 by 50 carries over.
  frame.SetFrame({50, 40, 150, 90});
  RecordingPane pane(frame, LColorSpec::FromRGB(255, 0, 0));
  pane.SetFrame({10, 10, 30, 20});
  HeadlessEmbeddedView& view = View(frame);
  view.Paint();
  EXPECT_TRUE(view.Surface().Calls().empty()) << "an unattached view does not paint";

  view.AttachTo(*window.Window()->Native());
  view.Paint();
  const std::vector<platform::headless::DrawCall> fills = view.Surface().Fills();
  // The background comes first and the pane second; the other way round, the background would
  // cover the pane.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].rect, (Rect{0, 0, 100, 50}));
  EXPECT_EQ(fills[0].color, Color::Rgb(200, 200, 200));
  EXPECT_EQ(fills[1].rect, (Rect{10, 10, 30, 20}));
  EXPECT_EQ(fills[1].color, Color::Rgb(255, 0, 0));
  EXPECT_EQ(view.Surface().Translation(), (platform::Point{0, 0})) << "every origin scope was undone";
  EXPECT_TRUE(Headless(window).Surface().Calls().empty()) << "nothing reaches the host window's own surface";
}

}  // namespace

}  // namespace embedded_view_frame_test
