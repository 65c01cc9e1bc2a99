// Window placement: the placer's limits against its screen, and staggering a
// new window off the corners of the windows on screen.
#include "ui/windows/window_placer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_placer_test {

namespace {

using window_support::Desktop;
using window_support::WindowOwner;

// The owner is a fixture member, so it outlives the frames that a test body holds in its local
// variables.
class WindowPlacement : public window_support::WindowTest {
 protected:
  // A selected module window with a 22-px title bar at `content`.
  std::unique_ptr<LFrame> OpenWindow(const CLRect& content) {
    auto frame = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    // The place is set before the window is selected, so it comes on screen there and counts as a
    // corner for the windows opened after it.
    frame->SetWindowContentRect(content);
    frame->SelectWindow();
    return frame;
  }

  WindowOwner owner;
};

TEST_F(WindowPlacement, SecondAndThirdWindowOnTheSameCornerMoveBy18And36) {
  KeepVisibleSpec desc;
  desc.Init();
  auto first = OpenWindow({100, 100, 500, 400});
  auto second = OpenWindow({100, 100, 500, 400});
  KeepWindowVisible(desc, *second);
  EXPECT_EQ(second->WindowContentRect(), (CLRect{118, 118, 518, 418}));
  // Staggering moves the window only: the frame's own rectangle still starts at 0, 0 with the size
  // 400 x 300.
  EXPECT_EQ(second->Frame(), (CLRect{0, 0, 400, 300}));
  // The third window meets the first one's corner at 100 and steps to 118, meets the second one's
  // there and steps on to 136.
  auto third = OpenWindow({100, 100, 500, 400});
  KeepWindowVisible(desc, *third);
  EXPECT_EQ(third->WindowContentRect(), (CLRect{136, 136, 536, 436}));
  // The nearest other corner is now at 118, 118, a full 18 px away, and that no longer counts as
  // the same corner.
  KeepWindowVisible(desc, *first);
  EXPECT_EQ(first->WindowContentRect(), (CLRect{100, 100, 500, 400})) << "no corner lies under the first one's";
}

TEST_F(WindowPlacement, StaggeringFollowsTheModeAndWrapsAtTheScreenEdges) {
  // The new window's frame ends at 500, 400; a narrow area ends 10 px to its
  // right, a short one 10 px below it, so that one more step crosses it.
  constexpr CLRect kRoomy{0, 0, 1920, 1080};
  constexpr CLRect kNarrow{0, 0, 510, 1080};
  constexpr CLRect kShort{0, 0, 1920, 410};
  constexpr CLRect kTight{0, 0, 510, 410};
  const CLRect start{100, 100, 500, 400};
  struct Case {
    const char* what;
    uint32_t mode;
    CLRect area;
    CLRect other;
    CLRect expected;
  };
  // A step is 18 px, so one to the right ends at 518, past the 510 of the narrow area, and one
  // down ends at 418, past the 410 of the short one. Rows and columns then return to the start on
  // their own axis and step along the other. The diagonal mode treats each axis by itself: in the
  // narrow area only the left edge goes back to 100, in the tight one both edges do.
  const Case kCases[] = {
      {"a free corner stays", KeepVisibleSpec::kModeDiagonal, kRoomy, {300, 300, 400, 400}, start},
      {"a corner 17 px off still counts", KeepVisibleSpec::kModeDiagonal, kRoomy, {117, 83, 217, 183},
       {118, 118, 518, 418}},
      {"rows: one step right", KeepVisibleSpec::kModeRows, kRoomy, start, {118, 100, 518, 400}},
      {"columns: one step down", KeepVisibleSpec::kModeColumns, kRoomy, start, {100, 118, 500, 418}},
      {"rows: past the right edge, the next row", KeepVisibleSpec::kModeRows, kNarrow, start, {100, 118, 500, 418}},
      {"rows: past the bottom too, stays", KeepVisibleSpec::kModeRows, kTight, start, start},
      {"columns: past the bottom, the next column", KeepVisibleSpec::kModeColumns, kShort, start,
       {118, 100, 518, 400}},
      {"diagonal: past the right edge, only down", KeepVisibleSpec::kModeDiagonal, kNarrow, start,
       {100, 118, 500, 418}},
      {"diagonal: back at the start, stays", KeepVisibleSpec::kModeDiagonal, kTight, start, start},
  };
  for (const Case& c : kCases) {
    // The whole screen and its visible area are the same here, so no panel takes part in the
    // result.
    Desktop().SetScreens({{ToPlatform(c.area), ToPlatform(c.area)}});
    // Both windows go at the end of the round, so no corner is left over for the next case.
    auto other = OpenWindow(c.other);
    auto placed = OpenWindow(start);
    KeepVisibleSpec desc;
    desc.mode = c.mode;
    KeepWindowVisible(desc, *placed);
    EXPECT_EQ(placed->WindowContentRect(), c.expected) << c.what;
  }
}

TEST_F(WindowPlacement, ANewWindowGoesBesideTheWindowsItWouldCoverWhollyOnTheScreen) {
  // Content rectangles; each frame adds a 22-px title bar above.
  const CLRect chart{40, 60, 440, 360};
  const CLRect wanted{40, 60, 340, 260};
  struct Case {
    const char* what;
    CLRect area;
    std::vector<CLRect> others;
    CLRect expected;
  };
  // Beside means a gap of 4 px: below the chart the content starts at 360 + 4 + 22 = 386, to the
  // right of it at 440 + 4 = 444. In the fourth case a place right of the second window would end
  // at 704 + 300 = 1004, past the screen's 1000, so the corner from 700 to 1000 is taken without a
  // gap. Over the chart's body the content starts at 60 + 22 + 4 = 86 and ends at 286, which fits
  // above 400 but not above 270.
  const Case kCases[] = {
      {"a free place stays", {0, 30, 1280, 1024}, {{600, 600, 800, 800}}, wanted},
      {"below the window it would cover, the nearest free place", {0, 30, 1280, 1024}, {chart}, {40, 386, 340, 586}},
      {"right of it when below is taken", {0, 30, 1280, 1024}, {chart, {40, 382, 440, 1000}}, {444, 60, 744, 260}},
      {"no free place beside it: a free corner of the screen", {0, 30, 1000, 400}, {chart, {460, 30, 700, 400}},
       {700, 60, 1000, 260}},
      {"no free place on the screen: over its body, below its title bar", {0, 30, 500, 400}, {chart},
       {40, 86, 340, 286}},
      {"nor that: kept where it was", {0, 30, 500, 270}, {chart}, wanted},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Desktop().SetScreens({{ToPlatform(c.area), ToPlatform(c.area)}});
    std::vector<std::unique_ptr<LFrame>> others;
    for (const CLRect& other : c.others) others.push_back(OpenWindow(other));
    // The new window is not selected: its place is worked out before it is on screen, against the
    // others alone.
    auto added = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    added->SetWindowContentRect(wanted);
    EXPECT_EQ(PlacedBeside(added->Window(), wanted), c.expected);
  }
}

TEST_F(WindowPlacement, PlacerLimitsAreHeldToItsScreen) {
  // A panel of 30 px on the main screen; a second screen to the right.
  Desktop().SetScreens({{{0, 0, 1920, 1080}, {0, 30, 1920, 1080}}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}});
  auto frame = OpenWindow({2000, 100, 2400, 400});

  // Without the main screen flag the placer takes the screen the window is on, here the second. It
  // has no panel, so only the 22-px title bar is taken off its top.
  LWindowPlacer own_screen(frame->Window(), false);
  EXPECT_EQ(own_screen.ScreenContentRect(), (CLRect{1920, 22, 3200, 1024}));
  EXPECT_EQ(own_screen.Width(), 400);
  EXPECT_EQ(own_screen.Height(), 300);

  // The window still lies on the second screen, but the flag makes the main one count. Its content
  // area starts at 30 + 22 = 52, which leaves a height of 1080 - 52 = 1028.
  LWindowPlacer main_screen(frame->Window(), true);
  EXPECT_EQ(main_screen.ScreenContentRect(), (CLRect{0, 52, 1920, 1080}));
  EXPECT_EQ(main_screen.MinWidth(), LWindowPlacer::kMinimumSize);
  EXPECT_EQ(main_screen.MaxWidth(), 1920);
  EXPECT_EQ(main_screen.MaxHeight(), 1028);
  // The arguments are the minimum width and height, then the maximum ones. The width of 5000 is
  // cut to the screen's 1920, while 500 lies below 1028 and is taken as it is.
  main_screen.SetSizeRequest(10, 20, 5000, 500);
  EXPECT_EQ(main_screen.MaxWidth(), 1920);
  EXPECT_EQ(main_screen.MaxHeight(), 500);
  main_screen.SetSize(3000, 600);
  EXPECT_EQ(main_screen.MinWidth(), 1920);
  EXPECT_EQ(main_screen.MinHeight(), 500) << "the minimum is held to the maximum";
  // The preferred width is cut to the maximum, but the height of 450 is not lifted to the minimum
  // of 500 found above.
  main_screen.LimitPrefer(2500, 450);
  EXPECT_EQ(main_screen.Width(), 1920);
  EXPECT_EQ(main_screen.Height(), 450);
}

TEST_F(WindowPlacement, AStoredPlaceComesBackWhollyInsideTheVisibleArea) {
  // A panel of 30 px on a 1920 x 1080 screen: a content rectangle with its
  // 22-px title bar fits from y 52 down to 1080, and from x 0 to 1920.
  Desktop().SetScreens({{{0, 0, 1920, 1080}, {0, 30, 1920, 1080}}});
  auto frame = OpenWindow({100, 100, 500, 400});
  struct Case {
    const char* what;
    CLRect stored;
    CLRect expected;
  };
  // A rectangle that fits keeps its size and is only shifted: a height of 300 ends at 1080 when it
  // starts at 780, a width of 400 ends at 1920 when it starts at 1520. One that is too large is
  // cut first, to at most 1920 x 1028, and each axis is treated by itself, so the last case keeps
  // its 100 to 500 across.
  const Case kCases[] = {
      {"on screen stays", {100, 100, 500, 400}, {100, 100, 500, 400}},
      {"far below", {100, 5000, 500, 5300}, {100, 780, 500, 1080}},
      {"partly below", {100, 900, 500, 1200}, {100, 780, 500, 1080}},
      {"far right", {5000, 100, 5400, 400}, {1520, 100, 1920, 400}},
      {"partly right", {1700, 100, 2100, 400}, {1520, 100, 1920, 400}},
      {"below and right", {1800, 1000, 2200, 1300}, {1520, 780, 1920, 1080}},
      {"above: the title bar under the panel", {100, 40, 500, 340}, {100, 52, 500, 352}},
      {"far above", {100, -5000, 500, -4700}, {100, 52, 500, 352}},
      {"far left", {-5000, 100, -4600, 400}, {0, 100, 400, 400}},
      {"larger than the screen", {-10, -10, 3000, 2000}, {0, 52, 1920, 1080}},
      {"taller than the screen, below it", {100, 2000, 500, 4000}, {100, 52, 500, 1080}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(KeptOnScreens(frame->Window(), c.stored), c.expected) << c.what;
  }
}

}  // namespace

}  // namespace window_placer_test
