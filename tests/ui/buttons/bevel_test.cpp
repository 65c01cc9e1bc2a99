// Bevels and slot borders: which colour goes on which side, and when a
// slot's border band is redrawn.
#include "ui/buttons/bevel.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace bevel_test {

namespace {

using platform::Color;
using platform::SystemColor;

// The slot's right and bottom edges are exclusive, so {10, 10, 30, 20} gets a ring from 9 to 31
// across and 9 to 21 down. The four strips tile that ring without overlap: the top-right corner
// pixel belongs to the right strip and both bottom corners to the bottom one. The highlight flag
// changes the colour of top and left; bottom and right stay the same.
TEST(Bevel, SlotBorderLiesOnePixelOutsideInItsTwoColours) {
  struct Case {
    uint32_t flags;
    SystemColor first;
  };
  for (const Case& c : {Case{0, SystemColor::kSelectedTextBackground}, Case{kSlotHighlight, SystemColor::kWindowBackground}}) {
    SCOPED_TRACE(c.flags);
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
    DrawSlotBorder(context, {10, 10, 30, 20}, c.flags);
    const auto fills = surface.Fills();
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].rect, (platform::Rect{9, 9, 30, 10})) << "top";
    EXPECT_EQ(fills[1].rect, (platform::Rect{9, 10, 10, 20})) << "left";
    EXPECT_EQ(fills[2].rect, (platform::Rect{9, 20, 31, 21})) << "bottom";
    EXPECT_EQ(fills[3].rect, (platform::Rect{30, 9, 31, 20})) << "right";
    EXPECT_EQ(fills[0].color, Color::System(c.first));
    EXPECT_EQ(fills[1].color, Color::System(c.first));
    EXPECT_EQ(fills[2].color, Color::System(SystemColor::kFocusIndicator));
    EXPECT_EQ(fills[3].color, Color::System(SystemColor::kFocusIndicator));
    EXPECT_EQ(surface.SavedStates(), 0u);
  }
}

TEST(Bevel, OnlyEditableOrClearableSlotsAddTheirBorderBand) {
  const CLRect slot{10, 10, 30, 20};
  // The band is the slot grown by 4 pixels on each side (10 - 4 = 6, 30 + 4 = 34) with the slot
  // itself cut out.
  CLRegion band = CLRegion::Create({6, 6, 34, 24});
  band.Subtract(slot);
  for (uint32_t flags : {0u, kSlotNoBorder, kSlotEditable, kSlotHighlight, kSlotEditable | kSlotHighlight}) {
    SCOPED_TRACE(flags);
    CLRegion redraw;
    // The erase region starts with an unrelated pixel, so a call that replaced the region instead
    // of adding to it would fail here.
    CLRegion erase = CLRegion::Create({0, 0, 1, 1});
    AddSlotBorderRegion(slot, flags, redraw, erase);
    // Either of the two low flag bits is enough to add the band. With flags 0 both regions must
    // come back as they went in.
    const bool adds = (flags & 0x3) != 0;
    EXPECT_EQ(redraw, adds ? band : CLRegion());
    CLRegion want_erase = CLRegion::Create({0, 0, 1, 1});
    if (adds) want_erase.Union(band);
    EXPECT_EQ(erase, want_erase);
  }
}

}  // namespace

}  // namespace bevel_test
