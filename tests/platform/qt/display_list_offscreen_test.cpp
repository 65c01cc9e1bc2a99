// The display list over Qt's screens (the offscreen platform has one).
#include "platform/qt/display_list.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace display_list_offscreen_test {

namespace {

using platform::qt::LDisplayList;

TEST(DisplayList, ListsQtsScreensAndAnswers0PastTheEnd) {
  LDisplayList displays;
  EXPECT_EQ(displays.GetDisplayID(5), 0u);  // not refreshed yet: empty
  const uint32_t main_id = displays.GetDisplayID(0);
  EXPECT_NE(main_id, 0u);
  EXPECT_EQ(main_id, LDisplayList::GetMainDisplayID());
  EXPECT_EQ(displays.Count(), static_cast<uint32_t>(QGuiApplication::screens().size()));
  EXPECT_EQ(displays.GetDisplayID(5), 0u);
  EXPECT_EQ(displays.GetDisplayID(0), main_id);  // a screen keeps its id
  EXPECT_EQ(LDisplayList::GetDisplayBounds(main_id), QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(LDisplayList::GetDisplayBounds(0).isEmpty());
  EXPECT_TRUE(LDisplayList::GetDisplayBounds(main_id + 100).isEmpty());
}

}  // namespace

}  // namespace display_list_offscreen_test
