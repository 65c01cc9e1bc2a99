/*
 * Checks regions against a brute-force bitmap and then against chosen edge cases. Random
 * rectangles are both painted into the bitmap and joined into regions; each operation is done on
 * both, and the two pictures must agree pixel for pixel. Every such result also has its stored
 * words walked, because equality of regions relies on one area having one stored form. The later
 * tests cover what the small bitmap cannot reach: the 32-bit limits, mapping, and regions that
 * share storage until one of them changes.
 */
#include "ui/geometry/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace region_test {

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A brute-force picture of a region: one bit per pixel of [kOrigin, kOrigin + kSide)^2.
constexpr int kOrigin = -24;
// The grid spans -24 to 55. Random rectangles have edges from 0 to 36, a shift of up to 12 takes
// them to -12 and 48, and growing by 3 takes them to -3 and 39, so everything fits. Widen the
// random ranges only together with this grid.
constexpr int kSide = 80;
using Pixels = std::array<std::bitset<kSide>, kSide>;  // [row][column]

// Pixels outside the grid read as clear, so a neighbourhood may reach over its edge.
bool At(const Pixels& pixels, int x, int y) {
  x -= kOrigin;
  y -= kOrigin;
  if (x < 0 || y < 0 || x >= kSide || y >= kSide) return false;
  return pixels[y][x];
}

// Writes without a range check, so every rectangle must lie within the grid. Empty rectangles
// paint nothing and overlapping ones simply set the same bits again.
Pixels Paint(const std::vector<CLRect>& rects) {
  Pixels pixels{};
  for (const CLRect& r : rects) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) pixels[y - kOrigin][x - kOrigin] = true;
    }
  }
  return pixels;
}

// Asks Contains for each pixel, which keeps this picture independent of the rectangles GetRects
// lists.
Pixels Picture(const CLRegion& region) {
  Pixels pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels[y][x] = region.Contains({x + kOrigin, y + kOrigin});
  }
  return pixels;
}

Pixels Combine(const Pixels& a, const Pixels& b, const std::function<bool(bool, bool)>& keep) {
  Pixels out{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) out[y][x] = keep(a[y][x], b[y][x]);
  }
  return out;
}

// Every pixel whose (2h+1) x (2v+1) neighbourhood is all set (all / any).
Pixels Neighbourhood(const Pixels& in, int h, int v, bool all) {
  Pixels out{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Starts from the answer for no contrary pixel and flips at the first one: a clear pixel
      // when all must be set, a set pixel when any will do. With h and v both 0 the picture is
      // copied unchanged.
      bool result = all;
      for (int dy = -v; dy <= v && result == all; ++dy) {
        for (int dx = -h; dx <= h && result == all; ++dx) {
          if (At(in, x + kOrigin + dx, y + kOrigin + dy) != all) result = !all;
        }
      }
      out[y][x] = result;
    }
  }
  return out;
}

// Checks the stored form and that GetRects tiles exactly the pixels.
void ExpectNormalForm(const CLRegion& region, const Pixels& pixels) {
  LArray<CLRect> rects;
  ASSERT_TRUE(region.GetRects(rects));
  std::vector<CLRect> listed(rects.begin(), rects.end());
  EXPECT_EQ(Paint(listed), pixels);
  // Painting hides overlaps, so the summed areas are compared too: equal pictures and equal areas
  // together mean each pixel is covered once.
  size_t area = 0;
  for (const CLRect& r : listed) area += static_cast<size_t>(r.Width() * r.Height());
  size_t pixel_count = 0;
  for (const auto& row : pixels) pixel_count += row.count();
  EXPECT_EQ(area, pixel_count) << "rectangles overlap";

  if (region.IsNull()) {
    EXPECT_EQ(pixel_count, 0u);
    return;
  }
  // The first word is the total count. Each band follows as its top, its number of pairs and the
  // left and right of each pair, and lasts until the next band's top. Columns 0 to 10 and 20 to 30
  // over rows 0 to 10 are 9, 0, 2, 0, 10, 20, 30, 10, 0.
  const std::span<const int32_t> words = region.BandWords();
  const CLRect bounds = region.Bounds();
  EXPECT_FALSE(bounds.IsEmpty());
  if (words.empty()) {
    EXPECT_EQ(listed.size(), 1u);
    return;
  }
  ASSERT_EQ(static_cast<size_t>(words[0]), words.size());
  // One rectangle in bands would take 1 + 4 + 2 = 7 words: the count, a band with one pair, and
  // the closing empty band.
  EXPECT_NE(words.size(), 7u) << "a single rectangle is stored without bands";
  CLRect seen{kMax, words[1], kMin, 0};
  size_t at = 1;
  std::vector<int32_t> previous;
  // Held in 64 bits so that it can lie below kMin, letting a first band start at kMin itself.
  int64_t previous_top = int64_t{kMin} - 1;
  while (at < words.size()) {
    const int32_t top = words[at];
    const int32_t count = words[at + 1];
    EXPECT_GT(top, previous_top);
    std::vector<int32_t> pairs(words.begin() + at + 2, words.begin() + at + 2 + 2 * count);
    // Strict order also applies between one pair's right and the next pair's left, so spans that
    // touch must have been merged.
    for (size_t e = 1; e < pairs.size(); ++e) EXPECT_LT(pairs[e - 1], pairs[e]) << "pairs sorted, never touching";
    if (at == 1) EXPECT_GT(count, 0) << "the first band covers something";
    else EXPECT_NE(pairs, previous) << "adjacent bands differ";
    if (count > 0) {
      seen.left = std::min(seen.left, pairs.front());
      seen.right = std::max(seen.right, pairs.back());
    }
    // A band's top closes the band above it, so after the closing empty band this is the region's
    // bottom.
    seen.bottom = top;
    previous = pairs;
    previous_top = top;
    at += 2 + 2 * count;
  }
  EXPECT_EQ(at, words.size());
  EXPECT_TRUE(previous.empty()) << "the last band is empty";
  EXPECT_EQ(seen, bounds);
}

// Either size can be 0, so empty rectangles turn up among the operands.
CLRect RandomRect(std::mt19937& random) {
  std::uniform_int_distribution<int> coordinate(0, 24);
  std::uniform_int_distribution<int> size(0, 12);
  const int left = coordinate(random);
  const int top = coordinate(random);
  return {left, top, left + size(random), top + size(random)};
}

std::vector<CLRect> RandomRects(std::mt19937& random) {
  std::vector<CLRect> rects(std::uniform_int_distribution<int>(1, 5)(random));
  for (CLRect& r : rects) r = RandomRect(random);
  return rects;
}

CLRegion UnionOf(const std::vector<CLRect>& rects) {
  CLRegion region;
  for (const CLRect& r : rects) region.Union(CLRegion::Create(r));
  return region;
}

TEST(Region, RandomSetOperationsMatchAPixelPicture) {
  // The fixed seed repeats the same rounds on every run with the same standard library, so a
  // failing round can be reproduced.
  std::mt19937 random(20261212);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<CLRect> rects_a = RandomRects(random);
    const std::vector<CLRect> rects_b = RandomRects(random);
    const CLRegion a = UnionOf(rects_a);
    const CLRegion b = UnionOf(rects_b);
    const Pixels pa = Paint(rects_a);
    const Pixels pb = Paint(rects_b);
    ASSERT_EQ(Picture(a), pa);
    ExpectNormalForm(a, pa);

    // The same area built in another order has the same words.
    std::vector<CLRect> reversed(rects_a.rbegin(), rects_a.rend());
    EXPECT_TRUE(UnionOf(reversed).Equals(a));
    EXPECT_EQ(a.Equals(b), pa == pb);

    struct Operation {
      const char* name;
      void (CLRegion::*apply)(const CLRegion&);
      std::function<bool(bool, bool)> keep;
    };
    // The casts pick the overload that takes a region, since the bare name of an overloaded method
    // has no single address.
    const Operation operations[] = {
        {"Intersect", &CLRegion::Intersect, [](bool x, bool y) { return x && y; }},
        {"Union", static_cast<void (CLRegion::*)(const CLRegion&)>(&CLRegion::Union),
         [](bool x, bool y) { return x || y; }},
        {"Xor", &CLRegion::Xor, [](bool x, bool y) { return x != y; }},
        {"Subtract", static_cast<void (CLRegion::*)(const CLRegion&)>(&CLRegion::Subtract),
         [](bool x, bool y) { return x && !y; }},
    };
    for (const Operation& operation : operations) {
      SCOPED_TRACE(operation.name);
      CLRegion result = a;
      (result.*operation.apply)(b);
      const Pixels want = Combine(pa, pb, operation.keep);
      EXPECT_EQ(Picture(result), want);
      ExpectNormalForm(result, want);
      EXPECT_EQ(Picture(a), pa) << "the shared operand is untouched";
    }

    const CLRect probe = RandomRect(random);
    bool any = false;
    for (int y = probe.top; y < probe.bottom; ++y) {
      for (int x = probe.left; x < probe.right; ++x) any = any || At(pa, x, y);
    }
    // An empty probe visits no pixel, so the expected answer is then false.
    EXPECT_EQ(a.IntersectsRect(probe), any);

    std::uniform_int_distribution<int> shift(-12, 12);
    const int h = shift(random);
    const int v = shift(random);
    CLRegion moved = a;
    moved.Offset(h, v);
    std::vector<CLRect> moved_rects = rects_a;
    for (CLRect& r : moved_rects) r.Offset(h, v);
    EXPECT_EQ(Picture(moved), Paint(moved_rects));
    ExpectNormalForm(moved, Paint(moved_rects));

    std::uniform_int_distribution<int> inset(-3, 3);
    const int ih = inset(random);
    const int iv = inset(random);
    SCOPED_TRACE("inset " + std::to_string(ih) + "," + std::to_string(iv));
    CLRegion inset_region = a;
    inset_region.Inset(ih, iv);
    // Positive insets shrink and negative ones grow, each axis on its own. With 2 and -1, a span 4
    // wide vanishes, as a pixel needs two set neighbours on both sides, and what survives gains a
    // row above and below. Shrinking must come first: growing could join staggered spans into
    // wider ones that shrink less.
    Pixels want = Neighbourhood(pa, std::max(ih, 0), std::max(iv, 0), true);
    want = Neighbourhood(want, std::max(-ih, 0), std::max(-iv, 0), false);
    EXPECT_EQ(Picture(inset_region), want);
    ExpectNormalForm(inset_region, want);
  }
}

TEST(Region, EdgeCasesKeepTheNormalForm) {
  const CLRegion left_half = CLRegion::Create({0, 0, 10, 10});

  CLRegion joined = left_half;
  joined.Union(CLRegion::Create({10, 0, 20, 10}));
  EXPECT_EQ(joined.Bounds(), (CLRect{0, 0, 20, 10}));
  EXPECT_TRUE(joined.BandWords().empty()) << "two touching halves are one plain rectangle";

  CLRegion gone = left_half;
  gone.Subtract(left_half);
  EXPECT_TRUE(gone.IsNull());
  gone = joined;
  gone.Xor(CLRegion::Create({0, 0, 20, 10}));
  EXPECT_TRUE(gone.IsNull());

  EXPECT_TRUE(CLRegion::Create({5, 5, 5, 20}).IsNull()) << "an empty rectangle makes no region";
  EXPECT_EQ(CLRegion().Bounds(), (CLRect{0, 0, 0, 0}));

  // Column 10 belongs only to the right-hand rectangle, so the two share no pixel.
  CLRegion touching = left_half;
  touching.Intersect(CLRegion::Create({10, 0, 20, 10}));
  EXPECT_TRUE(touching.IsNull());
}

TEST(Region, OffsetSaturatesAtTheLimits) {
  CLRegion region = CLRegion::Create({-100, 0, 10, 10});
  region.Union(CLRegion::Create({-20, 10, 50, 20}));
  CLRegion right = region;
  right.Offset(kMax, 0);
  EXPECT_EQ(right.Bounds(), (CLRect{kMax - 100, 0, kMax, 20}));
  EXPECT_TRUE(right.Contains({kMax - 1, 15}));
  // The upper rectangle now starts at kMax - 100 but the lower one at kMax - 20, so this point
  // lies within the bounds yet outside the region.
  EXPECT_FALSE(right.Contains({kMax - 50, 15}));

  CLRegion left = region;
  left.Offset(kMin, kMin);
  EXPECT_EQ(left.Bounds(), (CLRect{kMin, kMin, kMin + 50, kMin + 20}));

  // Everything collapses onto the limit: nothing is left.
  CLRegion collapsed = CLRegion::Create({0, 0, 10, 10});
  collapsed.Union(CLRegion::Create({20, 20, 30, 30}));
  collapsed.Offset(kMax, 0);
  EXPECT_TRUE(collapsed.IsNull());
  collapsed = CLRegion::Create({0, 0, 10, 10});
  collapsed.Offset(0, kMax);
  EXPECT_TRUE(collapsed.IsNull());

  // Bands that meet at the limit leave the normal form intact.
  CLRegion bands = CLRegion::Create({0, 0, 10, 10});
  bands.Union(CLRegion::Create({0, 20, 5, 30}));
  // The upper rectangle ends exactly at kMax. The lower one would run from kMax + 10 to kMax + 20,
  // so both its edges clamp to kMax and it vanishes, leaving one plain rectangle.
  bands.Offset(0, kMax - 10);
  EXPECT_EQ(bands.Bounds(), (CLRect{0, kMax - 10, 10, kMax}));
  EXPECT_TRUE(bands.BandWords().empty());
}

TEST(Region, MapScalesEveryRectangle) {
  CLRegion region = CLRegion::Create({0, 0, 5, 5});
  region.Union(CLRegion::Create({5, 5, 10, 10}));
  region.Map({0, 0, 10, 10}, {100, 0, 120, 20});
  CLRegion want = CLRegion::Create({100, 0, 110, 10});
  want.Union(CLRegion::Create({110, 10, 120, 20}));
  EXPECT_TRUE(region.Equals(want));

  // A mirrored target still covers the mapped area.
  CLRegion mirrored = CLRegion::Create({0, 0, 5, 10});
  // Left 0 maps to 10 and right 5 maps to 5, so the edges come out reversed and must be swapped to
  // cover 5 to 10.
  mirrored.Map({0, 0, 10, 10}, {10, 0, 0, 10});
  EXPECT_FALSE(mirrored.IsNull());
  EXPECT_TRUE(mirrored.Contains({8, 5}));
}

TEST(Region, SharedObjectIsCopiedBeforeAChange) {
  const CLRegion original = CLRegion::Create({0, 0, 10, 10});
  CLRegion copy;
  // A union into an empty region shares the other's storage, which the counts of 2 show.
  copy.Union(original);
  EXPECT_EQ(original.SharedCount(), 2);
  EXPECT_EQ(copy.SharedCount(), 2);

  copy.Offset(5, 0);
  EXPECT_EQ(original.Bounds(), (CLRect{0, 0, 10, 10}));
  EXPECT_EQ(copy.Bounds(), (CLRect{5, 0, 15, 10}));
  EXPECT_EQ(original.SharedCount(), 1);

  CLRegion banded = CLRegion::Create({0, 0, 10, 10});
  // The gap makes this region banded, so the same rule is checked for storage that holds bands and
  // not just a plain rectangle.
  banded.Union(CLRegion::Create({20, 0, 30, 10}));
  CLRegion other;
  other.Union(banded);
  ASSERT_EQ(banded.SharedCount(), 2);
  banded.Subtract(CLRegion::Create({0, 0, 5, 5}));
  EXPECT_TRUE(other.Contains({1, 1}));
  EXPECT_FALSE(banded.Contains({1, 1}));
  // Now the other holder changes: its rectangles move down 100 rows, while the one at 20 to 30
  // stays where it was in the first region.
  other.Offset(0, 100);
  EXPECT_TRUE(banded.Contains({25, 5}));
  EXPECT_FALSE(other.Contains({25, 5}));
}

}  // namespace

}  // namespace region_test
