// Colour specifications: equality, and the shared colour each paints with.
#include "ui/draw/color_spec.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_spec_test {

namespace {

TEST(ColorSpec, EqualityTakesNullHandlesIndexAndRgb) {
  EXPECT_TRUE(LColorSpec::Equals({}, {}));
  EXPECT_FALSE(LColorSpec::Equals({}, LColorSpec::FromIndex(0)));
  EXPECT_TRUE(LColorSpec::Equals(LColorSpec::FromIndex(3), LColorSpec::FromIndex(3)));
  EXPECT_FALSE(LColorSpec::Equals(LColorSpec::FromIndex(3), LColorSpec::FromIndex(4)));
  EXPECT_TRUE(LColorSpec::Equals(LColorSpec::FromRGB(1, 2, 3), LColorSpec::FromRGB(1, 2, 3)));
  EXPECT_FALSE(LColorSpec::Equals(LColorSpec::FromRGB(1, 2, 3), LColorSpec::FromRGB(1, 2, 4)));
}

TEST(ColorSpec, PaintsTheIndexedColourOrItsRgb) {
  EXPECT_FALSE(LColorSpec::ToColor({}));
  const LHandle<LColor> indexed = LColorSpec::ToColor(LColorSpec::FromIndex(3));
  EXPECT_TRUE(LHandle<LColor>::SameAs(indexed, LColor::FromIndex(3)));
  const LHandle<LColor> rgb = LColorSpec::ToColor(LColorSpec::FromRGB(9, 8, 7));
  EXPECT_FALSE(rgb->Key().IsIndexed());
  EXPECT_EQ(rgb->Key().rgb, (LRGB{9, 8, 7}));
}

}  // namespace

}  // namespace color_spec_test
