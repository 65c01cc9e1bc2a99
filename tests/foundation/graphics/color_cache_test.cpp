/*
 * Checks that colours with equal keys are one shared object, held in a cache only while a handle
 * refers to it. The cache is shared by the whole process, so sizes are compared with the count
 * taken at the start. Grey levels are checked through the key of the colour they produce.
 */
#include "foundation/graphics/color_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/rgb.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_cache_test {

namespace {

TEST(ColorCache, EqualKeysGiveTheSameObject) {
  const size_t before = LColor::CacheSize();
  {
    const LRGB mint{128, 255, 128};
    LHandle<LColor> a = LColor::FromRGB(mint);
    LHandle<LColor> b = LColor::FromRGBA(mint, 0, 1.0f);
    LHandle<LColor> half = LColor::FromRGBA(mint, 0, 0.5f);
    LHandle<LColor> tagged = LColor::FromRGB(mint, 9);
    EXPECT_TRUE(LHandle<LColor>::SameAs(a, b));
    EXPECT_FALSE(LHandle<LColor>::SameAs(a, half));
    EXPECT_FALSE(LHandle<LColor>::SameAs(a, tagged));

    // An indexed colour is known by its index alone.
    LColorKey red_index;
    red_index.index = 3;
    red_index.rgb = {255, 0, 0};
    LColorKey other_rgb = red_index;
    other_rgb.rgb = {0, 0, 255};
    other_rgb.alpha = 0.25f;
    LHandle<LColor> c = LColor::FromKey(red_index);
    EXPECT_TRUE(LHandle<LColor>::SameAs(c, LColor::FromKey(other_rgb)));
    EXPECT_TRUE(LHandle<LColor>::SameAs(c, LColor::FromIndex(3)));
    EXPECT_FALSE(LHandle<LColor>::SameAs(c, LColor::FromIndex(4)));
    // The four are mint, its half-transparent form, its tagged form and index 3. The colour for
    // index 4 was held by a temporary handle and is already gone.
    EXPECT_EQ(LColor::CacheSize(), before + 4);
  }
  // The last handle takes a colour out of the cache.
  EXPECT_EQ(LColor::CacheSize(), before);
  EXPECT_EQ(LColor::CacheFind(LColorKey{{128, 255, 128}, 0, LColorKey::kNoIndex, 1.0f}), nullptr);
}

TEST(ColorCache, GreyLevelsMapToFixedGreysAndTagTheLevel) {
  struct Case {
    uint32_t level;
    uint8_t grey;
  };
  // Levels 1 to 3 give level times 64 and level 4 gives 255. Levels outside 1 to 4 give black but
  // still keep their number as the tag.
  const Case cases[] = {{1, 64}, {2, 128}, {3, 192}, {4, 255}, {0, 0}, {5, 0}};
  for (const Case& c : cases) {
    LHandle<LColor> color = LColor::FromGrey(c.level);
    EXPECT_EQ(color->Key().rgb, (LRGB{c.grey, c.grey, c.grey})) << c.level;
    EXPECT_EQ(color->Key().tag, c.level);
    EXPECT_FALSE(color->Key().IsIndexed());
  }
}

}  // namespace

}  // namespace color_cache_test
