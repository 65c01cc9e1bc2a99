// Text slots on the Qt backend, read back from the window's pixels: a
// bordered slot's border is the bevel in the standard colours on its frame's
// edge (not the style's list frame); a slot without a border has none.
#include "ui/text/text_slot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>

#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/frames/frame.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_slot_offscreen_test {

namespace {

TEST(TextSlotOffscreen, TheBorderIsTheBevelInTheStandardColours) {
  layout_support::UseAppResources();
  CUIRootHandler root;
  LFrame window{&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(6))};
  window.SetWindowContentRect({40, 40, 260, 160});
  const CLRect plain_frame{10, 10, 110, 32};
  const CLRect clearable_frame{10, 50, 110, 72};
  const CLRect bare_frame{10, 90, 110, 112};
  CTextSlot plain(&window, &window, 0);
  CTextSlot clearable(&window, &window, CTextSlot::kClearable);
  CTextSlot bare(&window, &window, CTextSlot::kNoBorder);
  plain.SetFrame(plain_frame);
  clearable.SetFrame(clearable_frame);
  bare.SetFrame(bare_frame);
  const QImage picture = window_grab::Grab(window);
  ASSERT_FALSE(picture.isNull());

  const QPalette palette = QApplication::palette();
  const QColor colour_2 = palette.color(QPalette::Window);
  const QColor colour_3 = palette.color(QPalette::Highlight);
  const QColor colour_4 = palette.color(QPalette::Highlight);
  // Midway along each side of the frame's outermost pixels.
  const auto top = [&](const CLRect& r) { return picture.pixelColor((r.left + r.right) / 2, r.top); };
  const auto left = [&](const CLRect& r) { return picture.pixelColor(r.left, (r.top + r.bottom) / 2); };
  const auto bottom = [&](const CLRect& r) { return picture.pixelColor((r.left + r.right) / 2, r.bottom - 1); };
  const auto right = [&](const CLRect& r) { return picture.pixelColor(r.right - 1, (r.top + r.bottom) / 2); };

  EXPECT_EQ(top(plain_frame), colour_3);
  EXPECT_EQ(left(plain_frame), colour_3);
  EXPECT_EQ(bottom(plain_frame), colour_4);
  EXPECT_EQ(right(plain_frame), colour_4);

  EXPECT_EQ(top(clearable_frame), colour_2);
  EXPECT_EQ(left(clearable_frame), colour_2);
  EXPECT_EQ(bottom(clearable_frame), colour_4);
  EXPECT_EQ(right(clearable_frame), colour_4);

  EXPECT_NE(bottom(bare_frame), colour_4) << "no border";
  EXPECT_NE(right(bare_frame), colour_4);
}

}  // namespace

}  // namespace text_slot_offscreen_test
