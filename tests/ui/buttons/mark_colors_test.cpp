// Mark colours: only marks 1 to 6 have a colour, in a light or a dark tint of
// the palette; swatches are squares of the light tint.
#include "ui/buttons/mark_colors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/prefs/app_settings.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mark_colors_test {

namespace {

// Reads through the handle without a check, so pass a mark from 1 to 6; other numbers give an
// empty handle.
LRGB RgbOf(const LHandle<LColorSpec>& color) { return color->Rgb(); }

TEST(MarkColors, OnlyMarksOneToSixHaveAColour) {
  // 0 and 7 are the nearest numbers outside the range; -1 and 255 check that a negative or large
  // number is not wrapped into it.
  for (int32_t n : {0, 7, -1, 255}) EXPECT_FALSE(GetMarkColor(n)) << n;
  for (int32_t n = 1; n <= 6; ++n) EXPECT_TRUE(GetMarkColor(n)) << n;
}

TEST(MarkColors, LightAndDarkTintsFollowTheFormula) {
  struct Case {
    int32_t mark;
    LRGB light;
    LRGB dark;
  };
  // light: c * 127 / 255 + 128, dark: c * 128 / 255
  const Case kCases[] = {
      {1, {255, 128, 128}, {128, 0, 0}},   {2, {255, 255, 128}, {128, 128, 0}},
      {3, {128, 255, 128}, {0, 128, 0}},   {4, {128, 255, 255}, {0, 128, 128}},
      {5, {128, 128, 255}, {0, 0, 128}},   {6, {255, 128, 255}, {128, 0, 128}},
  };
  CAppSettings settings;  // the choice is the settings record's
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mark);
    // The light tint is the starting choice, and the end of each round sets it again so that the
    // next mark starts from it.
    EXPECT_EQ(RgbOf(GetMarkColor(c.mark)), c.light);
    SetDarkMarkColors(true);
    EXPECT_EQ(RgbOf(GetMarkColor(c.mark)), c.dark);
    SetDarkMarkColors(false);
  }
  // Divisions cut off the fraction: 100 * 127 / 255 is 49, plus 128 is 177, and 200 gives 99 + 128
  // = 227. In the dark tint 100 * 128 / 255 is 50, and a channel of 1 falls to 0.
  EXPECT_EQ(LightMarkTint({100, 200, 1}), (LRGB{177, 227, 128}));
  EXPECT_EQ(DarkMarkTint({100, 200, 1}), (LRGB{50, 100, 0}));
}

TEST(MarkColors, SwatchIsASquareOfTheLightTintAndOutOfRangeMarksAreWhite) {
  // Rows are found by BytesPerRow, which may be more than width * 4, and a pixel takes 4 bytes.
  // The copy avoids an unaligned read, and the mask drops the top byte so that just the colour is
  // compared.
  auto pixel = [](const LHandle<LBitmap>& swatch, int32_t x, int32_t y) {
    uint32_t word = 0;
    std::memcpy(&word, swatch->Pixels() + y * swatch->BytesPerRow() + x * 4, 4);
    return word & 0xFFFFFFu;
  };
  CAppSettings settings;
  SetDarkMarkColors(true);  // swatches stay light
  const LHandle<LBitmap> red = MarkSwatch(1, 16);
  SetDarkMarkColors(false);
  ASSERT_TRUE(LBitmap::IsValid(red));
  EXPECT_EQ(red->Width(), 16);
  EXPECT_EQ(red->Height(), 16);
  // 0xFF8080 is mark 1's light tint {255, 128, 128}. Two opposite corners are read to show that
  // the fill reaches across the whole square.
  EXPECT_EQ(pixel(red, 0, 0), 0xFF8080u);
  EXPECT_EQ(pixel(red, 15, 15), 0xFF8080u);
  // Mark 7 has no colour of its own, yet its swatch is still a real bitmap, in white. A size of 0
  // gives an empty handle instead.
  EXPECT_EQ(pixel(MarkSwatch(7, 4), 3, 3), 0xFFFFFFu);
  EXPECT_FALSE(MarkSwatch(1, 0));
}

TEST(MarkColors, AColourMenuGetsSwatchesOnItsItemsOneToSix) {
  LMenu menu(nullptr, "Colour");
  // An item's position is its mark number: "None" is 0, "Red" to "Magenta" are 1 to 6, and "Other"
  // at 7 lies just past the range.
  for (const char* title : {"None", "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta", "Other"}) {
    menu.AddItem(std::make_unique<LMenuItem>(&menu, title));
  }
  SetMarkColorMenuIcons(menu);
  EXPECT_FALSE(menu.ItemAt(0)->Image());
  EXPECT_FALSE(menu.ItemAt(7)->Image());
  for (uint32_t n = 1; n <= 6; ++n) {
    // This stops the test on a missing image, because the next line reads through the handle.
    ASSERT_TRUE(menu.ItemAt(n)->Image()) << n;
    EXPECT_EQ(menu.ItemAt(n)->Image()->Width(), kMarkIconSize);
  }

  // This menu ends after mark 1, so setting the icons has to cope with missing items 2 to 6 and
  // still give the existing one its swatch.
  LMenu short_menu(nullptr, "Short");
  short_menu.AddItem(std::make_unique<LMenuItem>(&short_menu, "None"));
  short_menu.AddItem(std::make_unique<LMenuItem>(&short_menu, "Red"));
  SetMarkColorMenuIcons(short_menu);
  EXPECT_TRUE(short_menu.ItemAt(1)->Image());
}

}  // namespace

}  // namespace mark_colors_test
