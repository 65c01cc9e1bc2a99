// Window styles: the style number table and the numbers outside it.
#include "platform/window_style.h"

#include <gtest/gtest.h>

namespace {

using platform::WindowStyle;

TEST(WindowStyle, StyleNumbersGiveTheirMaskAndLevel) {
  struct Case {
    int32_t style_number;
    uint32_t mask;
    int32_t level;
  };
  const Case kCases[] = {
      {0, 1, 8},  {1, 9, 8},  {3, 7, 0},   {5, 0, 0},  {6, 15, 0},
      {8, 3, 0},  {11, 1, 8}, {12, 0, 0},  // the last of the table
      {13, 3, 0}, {-1, 3, 0},              // outside it: titled and closable, normal level
  };
  for (const Case& c : kCases) {
    const WindowStyle style(c.style_number);
    EXPECT_EQ(style.mask, c.mask) << "style " << c.style_number;
    EXPECT_EQ(style.level, c.level) << "style " << c.style_number;
  }
}

TEST(WindowStyle, MaskBitsAnswerCloseBoxAndResizing) {
  const WindowStyle closable_only(8);
  EXPECT_TRUE(closable_only.HasCloseBox());
  EXPECT_FALSE(closable_only.IsResizable());
  const WindowStyle fixed = WindowStyle::Fixed();
  EXPECT_EQ(fixed.mask, 13u);
  EXPECT_EQ(fixed.level, 0);
  EXPECT_FALSE(fixed.HasCloseBox());
  EXPECT_TRUE(fixed.IsResizable());
}

}  // namespace
