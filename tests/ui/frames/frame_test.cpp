// Frames: sizing windows within the limits their handlers give, placing by
// bounds, the three window kinds, select/show/hide, the drawing environment
// that leads panes to their window; routing of clicks and Tab, focus kept
// across hiding, layout runs deferred to the next turn and sizing the
// window, and drawing a window laid out from a layout resource.
#include "ui/frames/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/res/res_folder.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/clock.h"
#include "platform/input/cursor.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/draw/fill_rect.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace frame_test {

namespace {

using window_support::Desktop;
using window_support::Headless;
using window_support::Limits;
using window_support::WindowOwner;

// The test bodies create their frames as locals, so these are destroyed before this fixture's
// owner, which still receives their last messages.
class FrameTest : public window_support::WindowTest {
 protected:
  // Tests set `limits` and `sizing_cap` before an operation to choose how it answers size queries.
  // `Got` tells afterwards whether a message with a given id came in.
  WindowOwner owner;
};

TEST_F(FrameTest, ResizeWindowClampsToTheLimitsItsHandlersGive) {
  // The default screen is 1920 x 1080; style 6 has a 22-px title bar.
  struct Case {
    const char* what;
    // An unset value stands for an owner that gives no limits, which is what the "no handler" rows
    // rely on.
    std::optional<Limits> limits;
    // Caps both sides after the limits have been applied: 1000 x 900 first becomes 800 x 600, then
    // 450 x 450.
    std::optional<int32_t> sizing_cap;
    int32_t width;
    int32_t height;
    int32_t expected_width;
    int32_t expected_height;
  };
  // One frame runs through the rows in turn, so their order matters. The two "no handler" rows
  // expect 500 x 400 because that is the size the row before them left behind. The screen row ends
  // at 1058 because the 22-px title bar comes off the 1080 of height.
  const Case kCases[] = {
      {"below the minimum", Limits{300, 200, 800, 600}, {}, 100, 100, 300, 200},
      {"above the maximum", Limits{300, 200, 800, 600}, {}, 1000, 900, 800, 600},
      {"within", Limits{300, 200, 800, 600}, {}, 500, 400, 500, 400},
      {"minimum above the maximum wins", Limits{500, 400, 300, 200}, {}, 350, 250, 500, 400},
      {"no handler: a frame without a layout keeps its size", {}, {}, 10, 10, 500, 400},
      {"no handler: nor grows", {}, {}, 5000, 5000, 500, 400},
      {"at most the screen", Limits{40, 40, 100000, 100000}, {}, 5000, 5000, 1920, 1058},
      {"sizing handler has the last word", Limits{300, 200, 800, 600}, 450, 1000, 900, 450, 450},
  };
  LFrame frame(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  for (const Case& c : kCases) {
    owner.limits = c.limits;
    owner.sizing_cap = c.sizing_cap;
    frame.ResizeWindow({100, 120, 100 + c.width, 120 + c.height}, nullptr);
    EXPECT_EQ(frame.WindowContentRect(), (CLRect{100, 120, 100 + c.expected_width, 120 + c.expected_height}))
        << c.what;
    // The content rectangle is in screen coordinates, while the frame's own rectangle starts at 0,
    // 0 and carries just the size.
    EXPECT_EQ(frame.Frame(), (CLRect{0, 0, c.expected_width, c.expected_height})) << c.what;
  }
  EXPECT_TRUE(owner.Got(LWindowPlacer_Grow));
  EXPECT_TRUE(owner.Got(LWindowPlacer_Sizing));

  // Wide limits and no cap let the 100 x 100 request through unchanged, so the check below sees
  // nothing but the shift by the parent.
  owner.limits = Limits{40, 40, 100000, 100000};
  owner.sizing_cap.reset();
  LFrame parent(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  parent.SetWindowContentRect({200, 150, 600, 450});
  // The given corner is an offset from the parent's content corner: 200 + 10 and 150 + 20 give
  // 210, 170.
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
    // The frame rectangle adds the title bar above the content and nothing at the sides or below,
    // for all three kinds.
    EXPECT_EQ(frame.WindowFrameRect(),
              (CLRect{c.bounds.left, c.bounds.top - 22, c.bounds.right, c.bounds.bottom}))
        << c.title;
    EXPECT_EQ(frame.Frame(), (CLRect{0, 0, Saturate32(c.bounds.Width()), Saturate32(c.bounds.Height())}));
    EXPECT_EQ(frame.ParentPane(), nullptr);
  }
  // Checked after the loop because a frame sends its destructing message at the end of its
  // iteration, when it goes out of scope.
  EXPECT_TRUE(owner.Got(LFrame_Constructing));
  EXPECT_TRUE(owner.Got(LFrame_Destructing));
}

TEST_F(FrameTest, SetBoundsKeepsTheWindowOnScreenRelativeToItsParentWindow) {
  LFrame document(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  // The right edge is 280 beyond the 1920-px screen, so the window moves left from 1800 to 1520.
  // The top goes from 0 to 22 to leave room for the title bar. The 400 x 300 size is kept.
  document.SetBounds({1800, 0, 2200, 300});
  EXPECT_EQ(document.WindowContentRect(), (CLRect{1520, 22, 1920, 322}))
      << "moved left onto the screen and down below the title bar";

  document.SetBounds({100, 100, 900, 700});
  // The sheet's parent is this pane and not the document itself, so the sheet has to find its
  // parent window through the pane.
  LPane inside(&document, &document);
  LFrame sheet(&owner, &inside, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(11)));
  EXPECT_EQ(sheet.Window()->ParentWindow(), document.Window());
  EXPECT_EQ(Headless(sheet).Parent(), document.Window()->Native());
  // Bounds of a window with a parent window count from that window's content corner: 50 + 100 and
  // 40 + 100 give 150, 140.
  sheet.SetBounds({50, 40, 350, 240});
  EXPECT_EQ(sheet.WindowContentRect(), (CLRect{150, 140, 450, 340}));
}

TEST_F(FrameTest, SelectShowAndHideMoveTheWindowAndTellTheFrame) {
  LFrame document(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame other(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame tool(&owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(8)));
  EXPECT_FALSE(document.HasFlags(LPane::kShown)) << "a window frame starts hidden";

  // Selecting both shows the window and makes it the key window. `ShowWindow` below does the first
  // part alone.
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
  // This is the explicit way for a tool window to get the keys. The same call on the document
  // window further down changes nothing, since that one is not auxiliary.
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
  // Built without a window spec, a frame gets no window of its own and lives as a pane inside its
  // parent.
  LFrame inner(&window, &window);
  inner.SetBounds({10, 20, 110, 220});
  EXPECT_EQ(inner.Frame(), (CLRect{10, 20, 110, 220}));
  // None of the three window operations may touch the frame: the shown flag stays clear and the
  // bounds stay as set above.
  inner.SelectWindow();
  inner.ResizeWindow({0, 0, 500, 500}, nullptr);
  inner.SetTitle("ignored");
  EXPECT_FALSE(inner.HasFlags(LPane::kShown));
  EXPECT_EQ(inner.Frame(), (CLRect{10, 20, 110, 220}));
  // With no window to ask, both window rectangles come back empty instead of falling back to the
  // frame's bounds.
  EXPECT_EQ(inner.WindowContentRect(), CLRect{});
  EXPECT_EQ(inner.WindowFrameRect(), CLRect{});
}

TEST_F(FrameTest, PanesFindTheirWindowAndOriginThroughInnerFrames) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 500, 400});
  LFrame inner(&window, &window);
  inner.SetBounds({10, 20, 110, 220});
  LPane pane(&inner, &inner);
  // The rectangle is relative to the inner frame. Its origin in the window is therefore 10 + 5, 20
  // + 6, as `OriginIn(nullptr)` adds up all the way to the window.
  pane.SetFrame({5, 6, 15, 16});
  EXPECT_EQ(pane.NativeWindow(), window.Window());
  EXPECT_EQ(pane.OriginIn(nullptr), (CLPoint{15, 26}));

  // The inner frame passes on its own corner as the drawing origin, but the clip is in window
  // coordinates, which is why it starts at 10, 20 and not at 0, 0.
  LDrawEnv env;
  inner.GetDrawEnv(env);
  EXPECT_EQ(env.origin, (CLPoint{10, 20}));
  EXPECT_EQ(env.clip.Bounds(), (CLRect{10, 20, 110, 220}));
  // The window's content is 400 x 300, so this frame hangs 50 over the right and bottom edges and
  // the clip has to end at 400, 300.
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
  // For x, 130 - 100 - 10 = 20, and for y, 150 - 100 - 20 = 30. The pane's own corner 5, 6 is not
  // taken off, because a pane draws at `Frame()`, which is in its parent's coordinates.
  EXPECT_EQ(pane.GlobalToLocal({130, 150}), (CLPoint{20, 30})) << "less the window's corner and the inner frame's";
  EXPECT_EQ(inner.GlobalToLocal({130, 150}), (CLPoint{20, 30})) << "a frame's children's coordinates";
  // The window frame takes off its content corner alone, so the result is in the coordinates its
  // direct children use.
  EXPECT_EQ(window.GlobalToLocal({130, 150}), (CLPoint{30, 50}));
}

// A pane that takes the focus (ring outside) and clicks, fills its frame
// with its colour and keeps the ids of the messages it receives.
class TestPane : public LPane {
 public:
  // The parent is passed on twice, as the next handler and as the enclosing pane. An empty `frame`
  // is fine for a pane that a layout will place later.
  TestPane(LPane& parent, const CLRect& frame, LHandle<LColorSpec> color = {})
      : LPane(&parent, &parent), m_color(std::move(color)) {
    SetFrame(frame);
    ChangeState(LPaneState::kFocusRingOutside);
  }
  // Records a message only if it is addressed to this pane, so one that merely passes through on
  // its way from elsewhere does not count. A click is answered here and goes no further;
  // everything else keeps the behaviour of `LPane`.
  LMessage Handle(const LMessage& in) override {
    if (in.Receiver() == this) received.emplace_back(in.Id());
    if (in.Is(LMouse_Click)) return LMessage::Empty();  // it takes clicks
    return LPane::Handle(in);
  }
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }
  // The ids are kept as strings, so the match is by characters and not by pointer.
  bool Got(const char* id) const { return std::find(received.begin(), received.end(), id) != received.end(); }

  // In order of arrival and never cleared, so `Got` covers the pane's whole life and not just the
  // latest step of a test.
  std::vector<std::string> received;

 private:
  LHandle<LColorSpec> m_color;
};

// A window frame at the top of a ui root handler, which hands out the focus.
class RoutingTest : public window_support::WindowTest {
 protected:
  // The caller owns the frame and must let it go before `root`, its handler. A local in the test
  // body does that, as fixture members outlive it. The window is still hidden on return; tests
  // call `SelectWindow` to show it and start the focus.
  std::unique_ptr<LFrame> OpenWindow(const CLRect& bounds) {
    auto frame = std::make_unique<LFrame>(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    frame->SetBounds(bounds);
    return frame;
  }
  // Sends the key to whatever pane has the focus now, so repeated calls walk on from where the
  // last one ended. With Shift held, Tab arrives as the back-tab character 0x19 instead of "\t".
  void PressTab(LFrame& window, uint32_t modifiers = 0) {
    platform::KeyEvent tab;
    tab.characters = modifiers & platform::kEventShift ? "\x19" : "\t";
    tab.modifiers = modifiers;
    keys.DeliverKeyDown(std::move(tab), window.FocusTarget());
  }

  // Declared first so that it is destroyed last, after the key and mouse state.
  CUIRootHandler root;
  LKeyState keys;
  // Holds the global cursor position. A reported window event carries no point of its own, so
  // tests update this before they call `Report`.
  LMouseState mouse;
};

TEST_F(RoutingTest, ClickGoesToTheLaterOfTwoOverlappingChildrenAndElsewhereClearsTheFocus) {
  auto window = OpenWindow({100, 100, 500, 400});
  TestPane earlier(*window, {10, 10, 110, 110});
  TestPane later(*window, {60, 60, 160, 160});
  window->SelectWindow();
  later.RequestFocus();
  ASSERT_TRUE(later.HasFlags(LPane::kFocused));

  // Window point 80, 80 lies in the overlap, which runs from 60 to 110 both ways. The child added
  // later is on top there and must get the click alone.
  mouse.Update(nullptr, {100 + 80, 100 + 80}, 0);  // inside both
  Headless(*window).Report(platform::WindowEvent::kClick);
  EXPECT_TRUE(later.Got(LMouse_Click));
  EXPECT_FALSE(earlier.Got(LMouse_Click));

  mouse.Update(nullptr, {100 + 30, 100 + 30}, 0);
  Headless(*window).Report(platform::WindowEvent::kCursor);
  EXPECT_EQ(LFrame::PaneUnderMouse(), &earlier);
  platform::SetCursorShape(platform::CursorShape::kIBeam);  // as a text pane left it
  // Still within the 400 x 300 content but on neither child, so the window itself becomes the pane
  // under the mouse, and the earlier child is told that the mouse left.
  mouse.Update(nullptr, {100 + 300, 100 + 250}, 0);
  Headless(*window).Report(platform::WindowEvent::kCursor);
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::kArrow);
  EXPECT_TRUE(earlier.Got(LMouse_Leave));
  EXPECT_EQ(LFrame::PaneUnderMouse(), window.get());

  // The mouse has not moved since the last update, so this click lands on the bare window and
  // takes the focus away from `later`.
  Headless(*window).Report(platform::WindowEvent::kClick);  // on no pane
  EXPECT_EQ(window->FocusedChild(), nullptr);
  EXPECT_FALSE(later.HasFlags(LPane::kFocused));
  LFrame::MouseLeave();
  EXPECT_EQ(LFrame::PaneUnderMouse(), nullptr);
}

TEST_F(RoutingTest, TabWrapsWithinTheWindowAndLeavesAnInnerFrameForItsNextSibling) {
  auto window = OpenWindow({100, 100, 500, 400});
  // One row: a, then an inner frame holding f1 and f2, then b.
  TestPane a(*window, {10, 10, 50, 30});
  LFrame inner(window.get(), window.get());
  inner.SetBounds({60, 0, 200, 40});
  // Placed relative to the inner frame, so in the window the two panes stand between `a` and `b`
  // in the row.
  TestPane f1(inner, {5, 5, 45, 25});
  TestPane f2(inner, {50, 5, 90, 25});
  TestPane b(*window, {210, 10, 250, 30});
  window->SelectWindow();
  ASSERT_EQ(window->FocusTarget(), &a) << "showing the window focuses its first child";

  const struct {
    uint32_t modifiers;
    LPane* expected;
  } kSteps[] = {
      {0, &f1},
      {0, &f2},
      {0, &b},  // the inner frame wrapped: its parent moves on
      {0, &a},  // the window wraps and keeps the key
      {platform::kEventShift, &b},
      {platform::kEventShift, &f2},
  };
  // The steps form one walk: each starts at the pane the previous one reached. The last goes
  // backwards from `b` into the inner frame and must enter it at its last child, `f2`.
  for (const auto& step : kSteps) {
    PressTab(*window, step.modifiers);
    EXPECT_EQ(window->FocusTarget(), step.expected);
    // Checks all four panes, so a pane that kept its focused flag after losing the focus would
    // show up.
    for (LPane* pane : std::vector<LPane*>{&a, &f1, &f2, &b}) {
      EXPECT_EQ(pane->HasFlags(LPane::kFocused), pane == step.expected);
    }
  }
  // The focus is a chain: the window points to the inner frame, which points to the pane.
  // `FocusTarget` gives the end of it.
  EXPECT_EQ(window->FocusedChild(), &inner);
  EXPECT_EQ(inner.FocusedChild(), &f2);
}

TEST_F(RoutingTest, HiddenAndShownWindowGivesTheFocusBackToTheSameChild) {
  auto window = OpenWindow({100, 100, 500, 400});
  TestPane first(*window, {10, 10, 50, 30});
  TestPane second(*window, {60, 10, 100, 30});
  TestPane third(*window, {110, 10, 150, 30});
  window->SelectWindow();
  // Takes the second child on purpose: the first is what a window focuses by default, so getting
  // that one back would prove nothing.
  second.RequestFocus();
  ASSERT_TRUE(second.HasFlags(LPane::kRingVisible));

  window->HideWindow();
  // Hiding the window clears the shown flag and the visible ring on the child too, but which child
  // had the focus must be remembered.
  EXPECT_FALSE(second.HasFlags(LPane::kShown));
  EXPECT_FALSE(second.HasFlags(LPane::kRingVisible));
  window->SelectWindow();
  EXPECT_EQ(window->FocusedChild(), &second);
  EXPECT_EQ(window->FocusTarget(), &second);
  EXPECT_TRUE(second.HasFlags(LPane::kRingVisible));
  EXPECT_FALSE(first.HasFlags(LPane::kFocused));
  EXPECT_FALSE(third.HasFlags(LPane::kFocused));
}

TEST_F(RoutingTest, AnInnerFrameShownInAnActiveWindowActivatesItsChildren) {
  auto window = OpenWindow({100, 100, 500, 400});
  LFrame inner(window.get(), window.get());
  inner.SetBounds({60, 0, 200, 40});
  TestPane pane(inner, {5, 5, 45, 25});
  // Hidden before the window is selected, the inner frame is not on show when the window becomes
  // active. Showing it later has to bring its children up to date.
  inner.ChangeState(LPaneState::kHide);
  window->SelectWindow();
  inner.ChangeState(LPaneState::kShow);
  EXPECT_TRUE(pane.IsActive());
  pane.RequestFocus();
  EXPECT_EQ(window->FocusTarget(), &pane);
}

// Counts the layout runs that place its children.
class CountingFrame : public LFrame {
 public:
  using LFrame::LFrame;
  // Both hooks below raise this one count, so a test need not care which of them a run ends in.
  // Tests may set it back to 0 after their setup.
  int placements = 0;

 protected:
  void AfterLayout(LLayoutCalc& /*calc*/) override { ++placements; }
  void AfterEngine(LLayoutScript& /*engine*/) override { ++placements; }
};

// Pane 0 is the frame itself, asking for 40, 40 to 340, 240, which is 300 x 200. Pane 1, the first
// child, is inset by 10 from the current size, so at 300 x 200 it gets 10, 10 to 290, 190. Further
// children have no line here. Many expected values below depend on these numbers.
constexpr std::string_view kFixedLayout[] = {
    "one = 1;",
    "pp(0, 40, 40, 340, 240);",
    "pp(one, 10, 10, w(0) - 10, h(0) - 10);",
};

TEST_F(RoutingTest, ManyRequestsForRoomInOneTurnGiveOneLayoutRun) {
  platform::ManualClock clock{1000};
  // Declared before `loop`, which is built on it, so that it is destroyed after it. Deferred
  // layout runs happen when a test calls `RunOnce`.
  platform::headless::HeadlessLoop events;
  CMainLoopBase loop{&root, events};
  CountingFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 600, 500});
  window.SetLayout(kFixedLayout, LLayoutMode::kPasses);
  TestPane first(window, {}), second(window, {}), third(window, {});
  // Three children arrived, yet a single run is expected. It places the first one within the 500 x
  // 400 window, ending at 490, 390.
  events.RunOnce(0);  // the children's arrival asked for one run as well
  EXPECT_EQ(window.placements, 1);
  EXPECT_EQ(first.Frame(), (CLRect{10, 10, 490, 390}));

  // Fifteen requests in all, with no turn of the loop between them.
  for (int request = 0; request < 5; ++request) {
    for (LPane* child : std::vector<LPane*>{&first, &second, &third}) LMessage(LPane_Pref, child, &window).Send();
  }
  EXPECT_EQ(window.placements, 1) << "nothing runs before the turn";
  events.RunOnce(0);
  EXPECT_EQ(window.placements, 2);
  // A turn without a new request must not lay out again, so the count stays at 2.
  events.RunOnce(0);
  EXPECT_EQ(window.placements, 2);

  // An inner frame without room asks its parent instead of laying out.
  CountingFrame inner(&window, &window);
  inner.SetLayout(kFixedLayout, LLayoutMode::kPasses);
  // 100 x 100 is less than the 300 x 200 the layout asks for, which is what makes the frame short
  // of room.
  inner.SetBounds({0, 0, 100, 100});
  events.RunOnce(0);  // the window's run for its new child
  // The setup above already caused runs, so both counts start afresh before the child whose effect
  // is tested.
  inner.placements = 0;
  window.placements = 0;
  // The new child takes two turns to have its effect: in the first the inner frame passes the
  // request up, in the second the window lays out.
  TestPane cell(inner, {});
  events.RunOnce(0);
  EXPECT_EQ(inner.placements, 0);
  EXPECT_EQ(window.placements, 0);
  events.RunOnce(0);
  EXPECT_EQ(window.placements, 1) << "the parent lays out on the turn after the request";
  EXPECT_EQ(inner.PrefWidth(0), 300);
  EXPECT_EQ(inner.PrefHeight(0), 200);
}

TEST_F(FrameTest, RelayoutGrowsTheWindowToItsLayoutAndReflowSetsItExactly) {
  // Both layout engines must give the same rectangles, so every check runs once for each.
  for (const LLayoutMode mode : {LLayoutMode::kPasses, LLayoutMode::kLive}) {
    SCOPED_TRACE(static_cast<int>(mode));
    LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window.SetLayout(kFixedLayout, mode);
    TestPane pane(window, {});
    window.Relayout();
    EXPECT_EQ(window.WindowContentRect(), (CLRect{40, 40, 340, 240})) << "an empty window takes the layout's rectangle";
    EXPECT_EQ(pane.Frame(), (CLRect{10, 10, 290, 190}));

    // The content is now 400 x 50. Relayout keeps the width, which is above 300, and raises the
    // height to 200, so the bottom goes to 300. The pane follows the real width: 400 - 10 = 390.
    window.SetWindowContentRect({100, 100, 500, 150});
    window.Relayout();
    EXPECT_EQ(window.WindowContentRect(), (CLRect{100, 100, 500, 300})) << "grown where it was short, never shrunk";
    EXPECT_EQ(pane.Frame(), (CLRect{10, 10, 390, 190}));
    // Unlike `Relayout`, this also shrinks: the width goes from 400 back to 300 while the top left
    // corner stays.
    window.Reflow();
    EXPECT_EQ(window.WindowContentRect(), (CLRect{100, 100, 400, 300}));
    EXPECT_EQ(pane.Frame(), (CLRect{10, 10, 290, 190}));

    // A size change places the children again without measuring the window.
    window.SetWindowContentRect({100, 100, 200, 150});
    // At 100 x 50 the inset gives 90, 40. The window stays smaller than the layout wants, and the
    // preferred size below is still 300 x 200.
    EXPECT_EQ(pane.Frame(), (CLRect{10, 10, 90, 40}));
    EXPECT_EQ(window.PrefWidth(0), 300);
    EXPECT_EQ(window.PrefHeight(0), 200);
  }
}

TEST_F(FrameTest, WindowFromALayoutResourceFillsItsBackgroundAndItsPanesAtTheirRectangles) {
  layout_support::UseAppResources();  // STDLAYOUT
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  // Stops here when the variable is unset, because building a `std::string` from a null pointer is
  // undefined.
  ASSERT_NE(source_dir, nullptr);
  LResFolderSource fixtures(LocationFromPath(std::string(source_dir) + "/tests/ui/res_tree"));
  LStrListResRef layout;
  layout.Open("THREEPANES", &fixtures, kResTypeLayout);
  // Fails early if the resource did not load, before any rectangles are compared.
  ASSERT_EQ(layout.Count(), 3u);

  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBackground(LColorSpec::FromRGB(200, 200, 200));
  window.SetLayout(layout, LLayoutMode::kPasses);
  TestPane red(window, {}, LColorSpec::FromRGB(255, 0, 0));
  TestPane green(window, {}, LColorSpec::FromRGB(0, 255, 0));
  TestPane blue(window, {}, LColorSpec::FromRGB(0, 0, 255));
  window.Relayout();
  // Three panes 60 wide with four gaps of 8 make 212, and one row 40 high with two gaps makes 56.
  EXPECT_EQ(window.WindowContentRect(), (CLRect{100, 80, 312, 136}));  // STDLAYOUT's spc is 8
  window.ShowWindow();
  Headless(window).UpdateNow();

  using platform::Color;
  struct Fill {
    platform::Rect rect;
    Color color;
  };
  // Compared by index, so the paint order counts as well: the background over the whole content
  // first, then the panes in the order they were created. Right and bottom edges are exclusive.
  const Fill kExpected[] = {
      {{0, 0, 212, 56}, Color::Rgb(200, 200, 200)},
      {{8, 8, 68, 48}, Color::Rgb(255, 0, 0)},
      {{76, 8, 136, 48}, Color::Rgb(0, 255, 0)},
      {{144, 8, 204, 48}, Color::Rgb(0, 0, 255)},
  };
  const std::vector<platform::headless::DrawCall> fills = Headless(window).Surface().Fills();
  // An assertion and not an expectation, since the loop below indexes `kExpected` by the number of
  // fills.
  ASSERT_EQ(fills.size(), std::size(kExpected));
  for (size_t index = 0; index < fills.size(); ++index) {
    EXPECT_EQ(fills[index].rect, kExpected[index].rect) << index;
    EXPECT_EQ(fills[index].color, kExpected[index].color) << index;
  }
  // The update must have used up everything that was waiting to be redrawn.
  EXPECT_TRUE(Headless(window).InvalidRects().empty());
}

QV_EVENT(FrameTest_Command);

// Takes "FrameTest_Command" and remembers who sent it.
class CommandFrame : public LFrame {
 public:
  using LFrame::LFrame;
  // Everything but the command goes on to `LFrame`, so the frame still works as a normal window.
  // The origin is stored, which stays the pane that first sent the command however many handlers
  // passed it on.
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(FrameTest_Command)) return LFrame::Handle(in);
    sender = in.Origin();
    return LMessage::Empty();
  }
  // Null until a command arrives; the handler it points to is not owned.
  LHandler* sender = nullptr;
};

TEST_F(FrameTest, AuxiliaryWindowPassesWhatNobodyInItTookToTheFrontDocumentWindow) {
  CommandFrame document(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame tool(&owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(8)));
  LPane button(&tool, &tool);
  // The document exists but has not been shown yet, so it does not qualify and the command ends up
  // at the owner.
  LMessage(FrameTest_Command, &button, &tool).Send();
  EXPECT_EQ(document.sender, nullptr) << "no document window on screen: the owner has it";
  EXPECT_TRUE(owner.Got(FrameTest_Command));

  // The tool window is selected last, yet the command must reach the document: what counts is the
  // front document window, not the front window.
  document.SelectWindow();
  tool.SelectWindow();
  LMessage(FrameTest_Command, &button, &tool).Send();
  EXPECT_EQ(document.sender, &button);
}

// A test pane that paints its whole frame.
class OpaquePane : public TestPane {
 public:
  OpaquePane(LPane& parent, const CLRect& frame, LHandle<LColorSpec> color) : TestPane(parent, frame, std::move(color)) {
    SetOpaque(true);
  }
};

TEST_F(FrameTest, OpaquePaneMovedOnePixelHasOnlyTheColumnItLeftFilledWithTheBackground) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 300, 200});
  window.SetBackground(LColorSpec::FromRGB(200, 200, 200));
  OpaquePane pane(window, {10, 10, 50, 30}, LColorSpec::FromRGB(255, 0, 0));
  window.ShowWindow();
  Headless(window).UpdateNow();
  // Drops the calls of the first full paint, so that the fills read below come from the move
  // alone.
  Headless(window).Surface().ClearCalls();

  // The pane covered x 10 to 50 and now covers 11 to 51, so just the column from 10 to 11 is left
  // bare. As the pane is opaque, no background is expected beneath its new place.
  pane.SetFrame({11, 10, 51, 30});
  Headless(window).UpdateNow();
  const std::vector<platform::headless::DrawCall> fills = Headless(window).Surface().Fills();
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].rect, (platform::Rect{10, 10, 11, 30})) << "the background fills the uncovered column only";
  EXPECT_EQ(fills[0].color, platform::Color::Rgb(200, 200, 200));
  EXPECT_EQ(fills[1].rect, (platform::Rect{11, 10, 51, 30}));
}

TEST_F(RoutingTest, FocusGoesToTheNearestVisibleEnabledChildAndTiesKeepListOrder) {
  auto window = OpenWindow({100, 100, 500, 400});
  TestPane left(*window, {10, 10, 50, 50});
  TestPane disabled(*window, {100, 10, 140, 50});
  TestPane right(*window, {200, 10, 240, 50});
  TestPane hidden(*window, {130, 60, 150, 80});
  TestPane twin(*window, {10, 100, 50, 140});  // as far from (30, 75) as `left`
  disabled.ChangeState(LPaneState::kDisable);
  hidden.ChangeState(LPaneState::kHide);
  window->SelectWindow();

  // Added to every point below, so the cases can be written relative to the frame's corner.
  const CLPoint origin{window->Frame().left, window->Frame().top};
  struct Case {
    CLPoint point;  // frame coordinates
    LPane* expected;
  };
  // From 120, 30 the left pane is 70 away and the right one 80. From 170, 30 the disabled pane is
  // also 30 away and earlier in the list, so it would win the tie if it counted.
  const Case cases[] = {
      {{120, 30}, &left},   // the disabled pane under it and the hidden one nearby are passed over
      {{170, 30}, &right},  // 30 from the right one, 120 from the left one
      {{30, 75}, &left},    // 25 from both: the earlier in the list
      {{20, 20}, &left},    // inside
      {{30, 130}, &twin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_TRUE(window->FocusNearest({origin.x + c.point.x, origin.y + c.point.y}));
    EXPECT_EQ(window->FocusedChild(), c.expected);
  }

  // With the hidden and disabled panes already out, this leaves no candidate. The call must then
  // report failure and also clear the focus set by the last case.
  for (LPane* pane : std::vector<LPane*>{&left, &right, &twin}) pane->ChangeState(LPaneState::kDisable);
  EXPECT_FALSE(window->FocusNearest({origin.x + 20, origin.y + 20})) << "nobody left to take it";
  EXPECT_EQ(window->FocusedChild(), nullptr);
}

TEST_F(FrameTest, ViewPreferenceChangeLaysOutAgainGrowingAResizableWindowAndFittingAFixedOne) {
  struct Case {
    int16_t style;
    CLRect expected;  // the content after the change
    CLRect pane;
  };
  const Case cases[] = {
      {6, {100, 100, 600, 300}, {10, 10, 490, 190}},  // resizable: grown where short, never shrunk
      {3, {100, 100, 400, 300}, {10, 10, 290, 190}},  // fixed size: exactly the layout's 300 x 200
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(c.style)));
    window.SetLayout(kFixedLayout, LLayoutMode::kPasses);
    TestPane pane(window, {});
    // 500 x 150 is wider and lower than the layout's 300 x 200, so one start shows both rules:
    // style 6 keeps 500 and grows to 200, style 3 goes to 300 x 200.
    window.SetWindowContentRect({100, 100, 600, 150});
    LMessage(CViewPrefs_Changed, &owner, &window).Send();
    EXPECT_EQ(window.WindowContentRect(), c.expected);
    EXPECT_EQ(pane.Frame(), c.pane);
  }
}

TEST_F(FrameTest, LiveLayoutAsksItsPreferredHeightFunctionForAWidthHint) {
  // `$0` is the width hint. A hint of 100 gives 50; above 500 the function returns a negative
  // value that counts as no answer, and the height falls back to 240 - 40 = 200.
  constexpr std::string_view kLayout[] = {
      "one = 1; PREFH # ($0 > 500 ? -40000 : $0 / 2);",
      "pp(0, 40, 40, 340, 240);",
      "pp(one, 10, 10, w(0) - 10, h(0) - 10);",
  };
  struct Case {
    LLayoutMode mode;
    int32_t hint;
    int32_t expected;
  };
  const Case cases[] = {
      {LLayoutMode::kLive, 100, 50},
      {LLayoutMode::kLive, 0, 200},     // no hint: the layout's own height
      {LLayoutMode::kLive, 600, 200},   // the function declines
      {LLayoutMode::kPasses, 100, 200}, // only the live engine has functions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " hint " << c.hint);
    LFrame frame(&owner, nullptr);
    frame.SetLayout(kLayout, c.mode);
    TestPane pane(frame, {});
    // Asked without any layout run before it, so the frame has to work the height out from the
    // layout itself.
    EXPECT_EQ(frame.PrefHeight(c.hint), c.expected);
  }
}

}  // namespace

}  // namespace frame_test
