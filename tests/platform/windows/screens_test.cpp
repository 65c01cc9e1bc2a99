// Screens: which screen a rectangle belongs to, and keeping a window on it.
#include "platform/windows/screens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in Rect's own
// namespace; moved into the test's namespace it would not be used for failure messages.
void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}
}  // namespace platform

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace screens_test {

namespace {

using platform::Rect;
using platform::Screen;

// Two screens side by side; the main one has a 30-px panel at its top.
const std::vector<Screen> kTwoScreens = {
    {{0, 0, 1920, 1080}, {0, 30, 1920, 1080}},
    {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}},
};

TEST(Screens, RectangleBelongsToTheScreenHoldingMostOfIt) {
  struct Case {
    Rect rect;
    int screen;  // index into kTwoScreens, -1 for none
  };
  // The last rectangle lies within the main screen's bounds, but with zero width it covers no area
  // there, so it belongs to no screen.
  const Case kCases[] = {
      {{100, 100, 300, 300}, 0},
      {{1800, 100, 2100, 300}, 1},   // 120 px on the main screen, 180 on the second
      {{1820, 100, 2020, 300}, 0},   // 100 px on each: the first screen wins
      {{4000, 100, 4100, 300}, -1},  // on none
      {{1900, 1050, 1900, 1070}, -1},  // empty
  };
  for (const Case& c : kCases) {
    // Compared by address: the answer has to point into the list passed in, not at a copy of the
    // screen.
    const Screen* found = platform::ScreenOfRect(kTwoScreens, c.rect);
    const Screen* expected = c.screen < 0 ? nullptr : &kTwoScreens[static_cast<size_t>(c.screen)];
    EXPECT_EQ(found, expected) << c.rect.left << "," << c.rect.top;
  }
}

TEST(Screens, ConstrainingShiftsTheFrameIntoTheVisibleArea) {
  struct Case {
    const char* what;
    Rect content;
    int32_t title_bar;  // the frame reaches this far above the content
    Rect expected;
  };
  // The expected value is the moved content, while the frame decides how far it moves. With the
  // 22-px title bar, content top 40 puts the frame top at 18, 12 px above the visible top of 30,
  // so the content goes down 12 to 52 and keeps its height. A rectangle off every screen moves the
  // same way: right edge 5100 comes back to 1920, a shift of 3180.
  const Case kCases[] = {
      {"inside stays", {100, 100, 500, 400}, 22, {100, 100, 500, 400}},
      {"title bar under the panel moves down", {100, 40, 500, 400}, 22, {100, 52, 500, 412}},
      {"past the right edge moves left", {1800, 100, 2000, 200}, 0, {1720, 100, 1920, 200}},
      {"past the bottom of the second screen moves up", {2500, 1000, 2600, 1100}, 0, {2500, 924, 2600, 1024}},
      {"wider than the screen: the left edge wins", {-50, 100, 2000, 200}, 0, {0, 100, 2050, 200}},
      {"off every screen: kept on the main one", {5000, 100, 5100, 200}, 0, {1820, 100, 1920, 200}},
  };
  for (const Case& c : kCases) {
    Rect frame = c.content;
    frame.top -= c.title_bar;
    EXPECT_EQ(platform::ConstrainToScreen(kTwoScreens, c.content, frame), c.expected) << c.what;
  }
  const Rect somewhere{5000, 5000, 5100, 5100};
  // With no screen to keep it on, the content comes back unchanged.
  EXPECT_EQ(platform::ConstrainToScreen({}, somewhere, somewhere), somewhere) << "no screens";
}

TEST(Screens, BoundsAndClippingJoinTheScreensAreas) {
  struct Case {
    const char* what;
    Rect answer;
    Rect expected;
  };
  const std::vector<Screen> none;
  // Bounds use the full screen areas, so the main screen counts from 0, but clipping uses the
  // visible ones, so a top of 0 becomes 30. Across both screens the parts are 1800 to 1920 by 1000
  // to 1080 and 1920 to 2000 by 1000 to 1024; the joined rectangle encloses both, including a
  // strip below the second screen that is on neither.
  const Case kCases[] = {
      {"bounds of all screens", platform::ScreensBounds(kTwoScreens, false), {0, 0, 3200, 1080}},
      {"bounds without the main screen", platform::ScreensBounds(kTwoScreens, true), {1920, 0, 3200, 1024}},
      {"bounds without the only screen", platform::ScreensBounds({kTwoScreens.data(), 1}, true), {}},
      {"clipping a rectangle on one screen", platform::ClipToVisibleScreens(kTwoScreens, {100, 0, 300, 200}),
       {100, 30, 300, 200}},
      {"clipping across both screens joins the parts",
       platform::ClipToVisibleScreens(kTwoScreens, {1800, 1000, 2000, 1100}), {1800, 1000, 2000, 1080}},
      {"clipping a rectangle on no screen", platform::ClipToVisibleScreens(kTwoScreens, {4000, 0, 4100, 100}), {}},
      {"clipping without screens", platform::ClipToVisibleScreens(none, {0, 0, 100, 100}), {}},
      {"usable part of the main screen", platform::GetMainDisplayUsableRect(kTwoScreens), {0, 30, 1920, 1080}},
      {"usable part without screens", platform::GetMainDisplayUsableRect(none), {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.answer, c.expected) << c.what;
}

// A window whose platform refuses content wider than 300 px.
class NarrowWindow final : public platform::NativeWindow {
 public:
  uint32_t Kind() const override { return platform::kWindowKindModule; }
  const platform::WindowStyle& Style() const override { return m_style; }
  bool IsVisible() const override { return true; }
  Rect ContentRect() const override { return m_content; }
  // The frame equals the content, so no title bar enters into the placement.
  Rect FrameRect() const override { return m_content; }
  Rect FrameRectForContent(const Rect& content) const override { return content; }
  void SetContentRect(const Rect& content) override {
    // Recorded before the width is cut, so requests holds what was asked for and ContentRect()
    // what was given.
    requests.push_back(content);
    m_content = content;
    if (m_content.Width() > 300) m_content.right = m_content.left + 300;
  }
  std::string Title() const override { return {}; }
  void SetTitle(std::string_view) override {}
  void SetLevel(int32_t) override {}
  void InvalRect(const Rect&) override {}
  void UpdateNow() override {}
  platform::DrawContext* PaintSurface() override { return nullptr; }
  std::vector<Rect> PaintArea() const override { return {}; }

  std::vector<Rect> requests;

 private:
  platform::WindowStyle m_style{5};
  Rect m_content;
};

// The 400-px request moves left by 180 to end at 1920. The window takes only 300 of it, so the
// second request is 500 px wide. That one is cut to 300 as well, yet no third follows: the list of
// requests must match exactly.
TEST(Screens, PlacingWidensTheRequestOnceWhenThePlatformGaveLess) {
  NarrowWindow window;
  const std::vector<Screen> main_only = {kTwoScreens[0]};
  platform::PlaceWindowOnScreen(main_only, window, {1700, 100, 2100, 300});
  const std::vector<Rect> expected = {
      {1520, 100, 1920, 300},  // the request, kept on the main screen
      {1420, 100, 1920, 300},  // widened by the 100-px shortfall, kept on it again
  };
  EXPECT_EQ(window.requests, expected);

  // Emptied so that the count below covers the second placement alone. Its 200 px are under the
  // window's limit and already inside the visible area, so there is no shortfall to make up.
  window.requests.clear();
  platform::PlaceWindowOnScreen(main_only, window, {100, 100, 300, 300});
  EXPECT_EQ(window.requests.size(), 1u) << "a window placed as asked is set once";
}

}  // namespace

}  // namespace screens_test
