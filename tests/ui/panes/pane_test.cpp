// Panes: state codes and their notifications, the focus ring flag, the areas
// a moved pane invalidates, hit testing, and the ring a frame draws.
#include "ui/panes/pane.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/draw/draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pane_test {

namespace {

using pane_support::LoggingPane;
using pane_support::RecordingOwner;
using pane_support::TestFrame;
using S = LPaneState;

// Applies the codes in the order given. The order counts, since a code can act on flags set by an
// earlier one.
void Apply(LPane& pane, std::initializer_list<LPaneState> states) {
  for (const LPaneState state : states) pane.ChangeState(state);
}

// A positive inset gives a band inside the frame, a negative one a band outside it. Xor serves
// both because one rectangle always contains the other here, while subtracting the inner one would
// leave nothing for a negative inset. {10, 10, 50, 30} with -3 gives the band out to {7, 7, 53,
// 33}.
CLRegion Ring(const CLRect& frame, int32_t inset) {
  CLRect inner = frame;
  inner.Inset(inset, inset);
  CLRegion ring = CLRegion::Create(frame);
  ring.Xor(CLRegion::Create(inner));
  return ring;
}

// Each case compares three results of one state code: the codes passed on to StateChanged, the
// flags afterwards and the messages to the owner.
TEST(Pane, StateCodesChangeTheirFlagAndNotifyOnlyOnAChange) {
  struct Case {
    const char* what;
    std::vector<LPaneState> before;  // applied first, not logged
    LPaneState code;
    std::vector<uint32_t> notified;  // StateChanged codes, in order
    uint32_t flags;                  // flags afterwards
    std::vector<std::string> sent;   // messages the owner got
  };
  // A new pane starts visible and enabled, so the cases without earlier states build on these two
  // flags.
  constexpr uint32_t kNew = LPane::kVisible | LPane::kEnabled;
  // One code can notify more than once. Hiding a focused pane gives 11 for the unfocus and then 1
  // for the hide, and moving the ring from inside to outside gives 18 before 19. Codes that own no
  // flag notify even when repeated.
  const Case cases[] = {
      {"showing a visible pane does nothing", {}, S::kShow, {}, kNew, {}},
      {"enabling an enabled pane does nothing", {}, S::kEnable, {}, kNew, {}},
      {"disable clears the enabled flag", {}, S::kDisable, {3}, LPane::kVisible, {}},
      {"a second disable does nothing", {S::kDisable}, S::kDisable, {}, LPane::kVisible, {}},
      {"focus sets the flag and tells the owner", {}, S::kFocus, {10}, kNew | LPane::kFocused,
       {"LPane_Focus"}},
      {"unfocusing an unfocused pane does nothing", {}, S::kUnfocus, {}, kNew, {}},
      {"hiding a focused pane unfocuses it first", {S::kFocus}, S::kHide, {11, 1}, LPane::kEnabled,
       {"LPane_Unfocus"}},
      {"hiding a hidden pane does nothing", {S::kHide}, S::kHide, {}, LPane::kEnabled, {}},
      {"placed only notifies, every time", {S::kPlaced}, S::kPlaced, {8}, kNew, {}},
      {"background change only notifies", {}, S::kBackgroundChanged, {9}, kNew, {}},
      {"relayout only notifies", {}, S::kRelayout, {23}, kNew, {}},
      {"an unknown code only notifies", {}, static_cast<LPaneState>(42), {42}, kNew, {}},
      {"key window", {}, S::kKeyWindow, {16}, kNew | LPane::kKeyWindow, {}},
      {"click-through", {}, S::kClickThrough, {12}, kNew | LPane::kClickThrough, {}},
      {"inside a click-through frame", {}, S::kInClickThrough, {14}, kNew | LPane::kInClickThrough, {}},
      {"focus on click", {}, S::kFocusOnClick, {21}, kNew | LPane::kFocusOnClick, {}},
      {"ring inside takes the focus", {}, S::kFocusRingInside, {20},
       kNew | LPane::kTakesFocus | LPane::kRingInside, {}},
      {"ring outside takes the focus", {}, S::kFocusRingOutside, {19}, kNew | LPane::kTakesFocus, {}},
      {"moving the ring outside drops the inner ring first", {S::kFocusRingInside},
       S::kFocusRingOutside, {18, 19}, kNew | LPane::kTakesFocus, {}},
      {"the same ring placement again only notifies", {S::kFocusRingInside}, S::kFocusRingInside,
       {20}, kNew | LPane::kTakesFocus | LPane::kRingInside, {}},
      {"no focus ring keeps the placement bit", {S::kFocusRingInside}, S::kNoFocusRing, {18},
       kNew | LPane::kRingInside, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new owner and pane for each case keep flags from leaking into the next one.
    RecordingOwner owner;
    LoggingPane pane(&owner, nullptr);
    for (const LPaneState state : c.before) pane.ChangeState(state);
    // Cleared after the preparing states, so that only the code under test is compared.
    pane.states.clear();
    owner.seen.clear();
    pane.ChangeState(c.code);
    EXPECT_EQ(pane.states, c.notified);
    // The whole flag word is compared, so a flag set by mistake fails the case as well.
    EXPECT_EQ(pane.Flags(), c.flags);
    std::vector<std::string> sent;
    for (const RecordingOwner::Seen& seen : owner.seen) sent.push_back(seen.id);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(Pane, HidingAFocusedPaneSendsUnfocusWhileItIsStillVisible) {
  RecordingOwner owner;
  {
    // The inner scope ends the pane's life while the owner is still there to receive its last
    // messages.
    LPane pane(&owner, nullptr);
    pane.ChangeState(S::kFocus);
    owner.seen.clear();
  }  // the destructor hides the pane
  // Only the first two messages matter; more may follow them.
  ASSERT_GE(owner.seen.size(), 2u);
  EXPECT_EQ(owner.seen[0].id, "LPane_Unfocus");
  // The flags were recorded as the message arrived: the pane is still visible when it gives up the
  // focus, and no longer visible when it announces its destruction two lines below.
  EXPECT_TRUE(owner.seen[0].flags & LPane::kVisible);
  EXPECT_EQ(owner.seen[1].id, "LPane_Destructing");
  EXPECT_FALSE(owner.seen[1].flags & LPane::kVisible);
}

TEST(Pane, RingFlagFollowsTheFocusAndInvalidatesTheRingBand) {
  TestFrame frame(nullptr, {0, 0, 200, 100});
  LPane pane(&frame, &frame);
  const CLRect rect{10, 10, 50, 30};
  pane.SetFrame(rect);
  // Everything the ring needs except the focus, so that the focus alone makes it appear in the
  // next step.
  Apply(pane, {S::kShown, S::kActivate, S::kKeyWindow, S::kFocusRingInside});
  frame.invalidations.clear();

  pane.ChangeState(S::kFocus);
  EXPECT_TRUE(pane.HasFlags(LPane::kRingVisible));
  ASSERT_EQ(frame.invalidations.size(), 1u);
  EXPECT_EQ(frame.invalidations[0].redraw, Ring(rect, 3));
  // The band is erased as well as redrawn. The rest of the pane is left alone, because the ring
  // changes nothing there.
  EXPECT_EQ(frame.invalidations[0].erase, Ring(rect, 3));

  // Inside to outside: the inner band goes, then the outer band comes.
  frame.invalidations.clear();
  pane.ChangeState(S::kFocusRingOutside);
  EXPECT_TRUE(pane.HasFlags(LPane::kRingVisible));
  // Two separate invalidations: the first still uses the old placement, the second the new one. A
  // single one after the switch would leave the inner band painted.
  ASSERT_EQ(frame.invalidations.size(), 2u);
  EXPECT_EQ(frame.invalidations[0].redraw, Ring(rect, 3));
  EXPECT_EQ(frame.invalidations[1].redraw, Ring(rect, -3));

  // Losing the key window hides the ring.
  frame.invalidations.clear();
  pane.ChangeState(S::kNotKeyWindow);
  EXPECT_FALSE(pane.HasFlags(LPane::kRingVisible));
  ASSERT_EQ(frame.invalidations.size(), 1u);
  EXPECT_EQ(frame.invalidations[0].erase, Ring(rect, -3));

  // A pane that is not its own focus target (disabled) shows no ring.
  pane.ChangeState(S::kKeyWindow);
  // The pane has kept its focus, so the ring returns with the key window and needs no new focus.
  EXPECT_TRUE(pane.HasFlags(LPane::kRingVisible));
  pane.ChangeState(S::kDisable);
  EXPECT_FALSE(pane.HasFlags(LPane::kRingVisible));
}

TEST(Pane, MovedPaneRedrawsOldAndNewFrameAndAnOpaqueOneErasesOnlyWhatItLeft) {
  struct Case {
    const char* what;
    bool opaque;
    bool ring;
    CLRegion redraw;
    CLRegion erase;
  };
  const CLRect from{10, 10, 30, 20};
  // One pixel to the right, so the frames overlap in all but one column each: the old one leaves x
  // = 10 and the new one gains x = 30.
  const CLRect to{11, 10, 31, 20};
  CLRegion both = CLRegion::Create(from);
  both.Union(to);
  CLRegion with_rings = both;
  // The ring lies outside the frame, so both the old band, out to {7, 7, 33, 23}, and the new one,
  // out to {8, 7, 34, 23}, have to be added.
  with_rings.Union(Ring(from, -3));
  with_rings.Union(Ring(to, -3));
  // The opaque pane covers the rest of its old frame itself. The bands are added whole, although
  // the old one reaches into the new frame at x = 30, because the ring is not part of what the
  // pane hides.
  CLRegion column_and_rings = CLRegion::Create({10, 10, 11, 20});
  column_and_rings.Union(Ring(from, -3));
  column_and_rings.Union(Ring(to, -3));
  const Case cases[] = {
      {"a see-through pane erases all it covered", false, false, both, both},
      {"an opaque pane erases the one-pixel column it left", true, false, both,
       CLRegion::Create({10, 10, 11, 20})},
      {"a visible ring adds both bands to both areas", true, true, with_rings, column_and_rings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFrame frame(nullptr, {0, 0, 100, 100});
    LoggingPane pane(&frame, &frame);
    pane.SetOpaque(c.opaque);
    // Placed before it is shown, and the record is cleared below, so that only the move is
    // measured.
    pane.SetFrame(from);
    Apply(pane, {S::kShown, S::kActivate});
    // kFocus comes last, when the key window and the ring placement it depends on are in place.
    if (c.ring) Apply(pane, {S::kKeyWindow, S::kFocusRingOutside, S::kFocus});
    frame.invalidations.clear();
    pane.SetFrame(to);
    // Old frame, new frame and bands arrive together in one invalidation.
    ASSERT_EQ(frame.invalidations.size(), 1u);
    EXPECT_EQ(frame.invalidations[0].redraw, c.redraw);
    EXPECT_EQ(frame.invalidations[0].erase, c.erase);
  }
}

TEST(Pane, FrameChangesInvalidateNothingWhenEqualOrNotOnScreen) {
  TestFrame frame(nullptr, {0, 0, 100, 100});
  LPane pane(&frame, &frame);
  pane.SetFrame({10, 10, 30, 20});  // not shown yet
  EXPECT_TRUE(frame.invalidations.empty());
  pane.ChangeState(S::kShown);
  // Now on screen, but the rectangle is the one it already has.
  pane.SetFrame({10, 10, 30, 20});
  EXPECT_TRUE(frame.invalidations.empty());
  pane.ChangeState(S::kHide);  // hiding a shown pane invalidates its frame
  ASSERT_EQ(frame.invalidations.size(), 1u);
  EXPECT_EQ(frame.invalidations[0].redraw, CLRegion::Create({10, 10, 30, 20}));
  pane.SetFrame({40, 40, 50, 50});
  // The count is still 1: the hidden pane takes its new frame without invalidating the old or the
  // new place.
  EXPECT_EQ(frame.invalidations.size(), 1u);
}

// The cases share the frame {10, 10, 20, 20}; apart from the two that test its edges, they use its
// middle, so the state alone decides the result.
TEST(Pane, HitTestFindsOnlyVisibleEnabledSolidPanes) {
  struct Case {
    const char* what;
    std::vector<LPaneState> states;
    CLPoint point;
    bool hit;
  };
  // The left and top edges belong to the pane, the right and bottom ones do not: (10, 10) hits and
  // (20, 20) misses.
  const Case cases[] = {
      {"inside", {}, {10, 10}, true},
      {"right and bottom edges are outside", {}, {20, 20}, false},
      {"click-through", {S::kClickThrough}, {15, 15}, false},
      {"inside a click-through frame still hits", {S::kInClickThrough}, {15, 15}, true},
      {"disabled", {S::kDisable}, {15, 15}, false},
      {"hidden", {S::kHide}, {15, 15}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither owner nor parent is needed for state changes and hit testing.
    LPane pane(nullptr, nullptr);
    pane.SetFrame({10, 10, 20, 20});
    for (const LPaneState state : c.states) pane.ChangeState(state);
    EXPECT_EQ(pane.HitTest(c.point), c.hit ? &pane : nullptr);
  }
}

TEST(Pane, DrawEnvironmentAndOriginComeFromTheFrames) {
  TestFrame window(nullptr, {0, 0, 300, 200});
  LPane pane(&window, &window);
  pane.SetFrame({20, 30, 40, 50});
  // With a null pane the origin is counted from the outermost frame's surroundings: the window
  // stands at (0, 0), so it equals the pane's own (20, 30).
  EXPECT_EQ(pane.OriginIn(nullptr), (CLPoint{20, 30}));
  window.SetFrame({100, 50, 400, 250});  // the environment's origin moves along
  // The window's new origin is added: 100 + 20 = 120 and 50 + 30 = 80.
  EXPECT_EQ(pane.OriginIn(nullptr), (CLPoint{120, 80}));
  // Relative to the window the pane has not moved.
  EXPECT_EQ(pane.OriginIn(&window), (CLPoint{20, 30}));
  // The test frame has no native window behind it, so the pane finds none.
  EXPECT_EQ(pane.NativeWindow(), nullptr);
}

TEST(Pane, VisibleFocusRingIsDrawnInTheFocusColour) {
  TestFrame frame(nullptr, {0, 0, 100, 100});
  LPane pane(&frame, &frame);
  pane.SetFrame({10, 10, 30, 20});
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  // Called before the pane is shown or focused, to prove that drawing depends on the ring being
  // visible.
  pane.DrawFocusRing(context);
  EXPECT_TRUE(surface.Calls().empty());  // no ring to draw

  // Together these states make the ring visible, with the focus last.
  Apply(pane, {S::kShown, S::kActivate, S::kKeyWindow, S::kFocusRingInside, S::kFocus});
  pane.DrawFocusRing(context);
  const std::vector<platform::headless::DrawCall> fills = surface.Fills();
  // Stops here when nothing was drawn, since the loop below would then check no colour at all.
  ASSERT_FALSE(fills.empty());
  CLRegion painted;
  for (const auto& fill : fills) {
    EXPECT_EQ(fill.color, platform::Color::System(platform::SystemColor::kFocusIndicator));
    // The fills are joined, so the test does not fix how many rectangles make up the ring.
    painted.Union(CLRect{fill.rect.left, fill.rect.top, fill.rect.right, fill.rect.bottom});
  }
  // The band is three pixels wide inside the frame, around {13, 13, 27, 17}.
  EXPECT_EQ(painted, Ring({10, 10, 30, 20}, 3));
}

}  // namespace

}  // namespace pane_test
