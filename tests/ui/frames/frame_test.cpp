// Window frames: sizing within the limits their handlers give, placing by
// bounds, the three window kinds, select/show/hide and the drawing
// environment that leads panes to their window.
#include "ui/frames/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/window_support.h"

namespace {

using window_support::Desktop;
using window_support::Headless;
using window_support::Limits;
using window_support::WindowOwner;

class FrameTest : public window_support::WindowTest {
 protected:
  WindowOwner owner;
};

TEST_F(FrameTest, ResizeWindowClampsToTheLimitsItsHandlersGive) {
  // The default screen is 1920 x 1080; style 6 has a 22-px title bar.
  struct Case {
    const char* what;
    std::optional<Limits> limits;
    std::optional<int32_t> sizing_cap;
    int32_t width;
    int32_t height;
    int32_t expected_width;
    int32_t expected_height;
  };
  const Case kCases[] = {
      {"below the minimum", Limits{300, 200, 800, 600}, {}, 100, 100, 300, 200},
      {"above the maximum", Limits{300, 200, 800, 600}, {}, 1000, 900, 800, 600},
      {"within", Limits{300, 200, 800, 600}, {}, 500, 400, 500, 400},
      {"minimum above the maximum wins", Limits{500, 400, 300, 200}, {}, 350, 250, 500, 400},
      {"no handler: at least 40 x 40", {}, {}, 10, 10, 40, 40},
      {"no handler: at most the screen", {}, {}, 5000, 5000, 1920, 1058},
      {"sizing handler has the last word", Limits{300, 200, 800, 600}, 450, 1000, 900, 450, 450},
  };
  LFrame frame(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  for (const Case& c : kCases) {
    owner.limits = c.limits;
    owner.sizing_cap = c.sizing_cap;
    frame.ResizeWindow({100, 120, 100 + c.width, 120 + c.height}, nullptr);
    EXPECT_EQ(frame.WindowContentRect(), (CLRect{100, 120, 100 + c.expected_width, 120 + c.expected_height}))
        << c.what;
    EXPECT_EQ(frame.Frame(), (CLRect{0, 0, c.expected_width, c.expected_height})) << c.what;
  }
  EXPECT_TRUE(owner.Got(LWindowPlacer_Grow));
  EXPECT_TRUE(owner.Got(LWindowPlacer_Sizing));

  owner.limits.reset();
  owner.sizing_cap.reset();
  LFrame parent(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  parent.SetWindowContentRect({200, 150, 600, 450});
  frame.ResizeWindow({10, 20, 110, 120}, parent.Window());
  EXPECT_EQ(frame.WindowContentRect(), (CLRect{210, 170, 310, 270})) << "relative to the parent window";
}

TEST_F(FrameTest, EachWindowKindHasItsTitleAndContentRectangle) {
  struct Case {
    uint32_t kind;
    int32_t style;
    const char* title;
    CLRect bounds;
  };
  const Case kCases[] = {
      {LWindowSpec::kModule, 6, "Patch", {50, 60, 850, 660}},
      {LWindowSpec::kAuxiliary, 8, "Curve", {900, 100, 1200, 400}},
      {LWindowSpec::kDialog, 11, "Save changes?", {600, 300, 1000, 450}},
  };
  for (const Case& c : kCases) {
    LFrame frame(&owner, nullptr, LWindowSpec(c.kind, LWindowStyle(c.style)));
    frame.SetTitle(c.title);
    frame.SetBounds(c.bounds);
    ASSERT_NE(frame.Window(), nullptr);
    EXPECT_EQ(frame.Window()->Kind(), c.kind);
    EXPECT_EQ(frame.Window()->GetTitle().View(), c.title);
    EXPECT_EQ(Headless(frame).Title(), c.title);
    EXPECT_EQ(frame.WindowContentRect(), c.bounds) << c.title;
    EXPECT_EQ(frame.WindowFrameRect(),
              (CLRect{c.bounds.left, c.bounds.top - 22, c.bounds.right, c.bounds.bottom}))
        << c.title;
    EXPECT_EQ(frame.Frame(), (CLRect{0, 0, Saturate32(c.bounds.Width()), Saturate32(c.bounds.Height())}));
    EXPECT_EQ(frame.ParentPane(), nullptr);
  }
  EXPECT_TRUE(owner.Got(LFrame_Constructing));
  EXPECT_TRUE(owner.Got(LFrame_Destructing));
}

TEST_F(FrameTest, SetBoundsKeepsTheWindowOnScreenRelativeToItsParentWindow) {
  LFrame document(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  document.SetBounds({1800, 0, 2200, 300});
  EXPECT_EQ(document.WindowContentRect(), (CLRect{1520, 22, 1920, 322}))
      << "moved left onto the screen and down below the title bar";

  document.SetBounds({100, 100, 900, 700});
  LPane inside(&document, &document);
  LFrame sheet(&owner, &inside, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(11)));
  EXPECT_EQ(sheet.Window()->ParentWindow(), document.Window());
  EXPECT_EQ(Headless(sheet).Parent(), document.Window()->Native());
  sheet.SetBounds({50, 40, 350, 240});
  EXPECT_EQ(sheet.WindowContentRect(), (CLRect{150, 140, 450, 340}));
}

TEST_F(FrameTest, SelectShowAndHideMoveTheWindowAndTellTheFrame) {
  LFrame document(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame other(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame tool(&owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(8)));
  EXPECT_FALSE(document.HasFlags(LPane::kShown)) << "a window frame starts hidden";

  document.SelectWindow();
  EXPECT_TRUE(document.HasFlags(LPane::kShown));
  EXPECT_TRUE(document.Window()->IsVisible());
  EXPECT_EQ(Desktop().KeyWindow(), document.Window()->Native());

  other.ShowWindow();
  EXPECT_TRUE(other.HasFlags(LPane::kShown));
  EXPECT_EQ(Desktop().KeyWindow(), document.Window()->Native()) << "showing does not take the keys";

  tool.SelectWindow();
  EXPECT_TRUE(tool.HasFlags(LPane::kShown));
  EXPECT_EQ(Desktop().KeyWindow(), document.Window()->Native()) << "selecting a tool window does not either";
  tool.Window()->MakeKeyIfAuxiliary();
  EXPECT_EQ(Desktop().KeyWindow(), tool.Window()->Native());
  document.Window()->MakeKeyIfAuxiliary();
  EXPECT_EQ(Desktop().KeyWindow(), tool.Window()->Native());

  document.HideWindow();
  EXPECT_FALSE(document.HasFlags(LPane::kShown));
  EXPECT_FALSE(document.Window()->IsVisible());
}

TEST_F(FrameTest, FrameWithoutWindowKeepsItsBoundsAndIgnoresWindowOperations) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame inner(&window, &window);
  inner.SetBounds({10, 20, 110, 220});
  EXPECT_EQ(inner.Frame(), (CLRect{10, 20, 110, 220}));
  inner.SelectWindow();
  inner.ResizeWindow({0, 0, 500, 500}, nullptr);
  inner.SetTitle("ignored");
  EXPECT_FALSE(inner.HasFlags(LPane::kShown));
  EXPECT_EQ(inner.Frame(), (CLRect{10, 20, 110, 220}));
  EXPECT_EQ(inner.WindowContentRect(), CLRect{});
  EXPECT_EQ(inner.WindowFrameRect(), CLRect{});
}

TEST_F(FrameTest, PanesFindTheirWindowAndOriginThroughInnerFrames) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 500, 400});
  LFrame inner(&window, &window);
  inner.SetBounds({10, 20, 110, 220});
  LPane pane(&inner, &inner);
  pane.SetFrame({5, 6, 15, 16});
  EXPECT_EQ(pane.NativeWindow(), window.Window());
  EXPECT_EQ(pane.OriginIn(nullptr), (CLPoint{15, 26}));

  LDrawEnv env;
  inner.GetDrawEnv(env);
  EXPECT_EQ(env.origin, (CLPoint{10, 20}));
  EXPECT_EQ(env.clip.Bounds(), (CLRect{10, 20, 110, 220}));
  inner.SetBounds({350, 250, 450, 350});
  LDrawEnv clipped;
  inner.GetDrawEnv(clipped);
  EXPECT_EQ(clipped.clip.Bounds(), (CLRect{350, 250, 400, 300})) << "the window's edge clips the inner frame";
}

TEST_F(FrameTest, GlobalPointsReachPanesInTheCoordinatesTheyDrawIn) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 500, 400});
  LFrame inner(&window, &window);
  inner.SetBounds({10, 20, 110, 220});
  LPane pane(&inner, &inner);
  pane.SetFrame({5, 6, 15, 16});
  EXPECT_EQ(pane.GlobalToLocal({130, 150}), (CLPoint{20, 30})) << "less the window's corner and the inner frame's";
  EXPECT_EQ(inner.GlobalToLocal({130, 150}), (CLPoint{20, 30})) << "a frame's children's coordinates";
  EXPECT_EQ(window.GlobalToLocal({130, 150}), (CLPoint{30, 50}));
}

}  // namespace
