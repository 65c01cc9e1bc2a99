// Window styles: the style number table and the numbers outside it.
#include "platform/windows/window_style.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_style_test {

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

TEST(WindowStyle, PanelKindsAndFlagsGiveMaskLevelAndKeyBehaviour) {
  struct Case {
    int32_t panel_kind;
    uint32_t flags;
    uint32_t mask;
    int32_t level;
    bool key_only_when_needed;
    bool ignores_mouse;
  };
  const Case kCases[] = {
      {1, 0, 0x13, 3, true, false},
      {2, 0, 0x1D, 3, true, false},
      {3, 1, 0x1F, 3, false, false},  // bit 0: keys at once, stays when the program is inactive
      {4, 2, 0x1F, 4, true, false},   // bit 1: one level higher
      {5, 3, 0x11, 4, false, false},
      {6, 0, 0, 3, true, true},       // borderless, the mouse goes through
      {0, 0, 0x11, 3, true, false},   // outside the table: a titled utility window
      {7, 0, 0x11, 3, true, false},
      {-1, 0, 0x11, 3, true, false},
  };
  for (const Case& c : kCases) {
    const WindowStyle style = WindowStyle::Panel(c.panel_kind, c.flags);
    EXPECT_EQ(style.mask, c.mask) << "panel kind " << c.panel_kind;
    EXPECT_EQ(style.level, c.level) << "panel kind " << c.panel_kind << " flags " << c.flags;
    EXPECT_EQ(style.key_only_when_needed, c.key_only_when_needed) << "flags " << c.flags;
    EXPECT_EQ(style.stays_on_deactivate, !c.key_only_when_needed) << "flags " << c.flags;
    EXPECT_EQ(style.ignores_mouse, c.ignores_mouse) << "panel kind " << c.panel_kind;
  }
  EXPECT_FALSE(WindowStyle(6).ignores_mouse) << "ordinary windows take the mouse";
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

}  // namespace window_style_test
