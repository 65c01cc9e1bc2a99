/*
 * Checks that LImage::SetChecked never leaves a handle empty or on an invalid image, using a stub
 * whose validity is chosen by the test.
 */
#include "foundation/graphics/image.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/containers/handle.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace image_test {

namespace {

struct Picture final : LImage {
  explicit Picture(bool valid) : m_valid(valid) {}
  bool IsValid() const override { return m_valid; }
  int32_t Width() const override { return 2; }
  int32_t Height() const override { return 2; }
  const uint8_t* Pixels() const override { return nullptr; }
  bool m_valid;
};

TEST(Images, SetCheckedReplacesAnInvalidImageByTheSharedNullImage) {
  LHandle<LImage> h;
  LImage::SetChecked(h, new Picture(false));
  EXPECT_EQ(h.Get(), LImage::Null());
  EXPECT_FALSE(h->IsValid());
  // The stub is 2 wide, so 0 can only come from the null image.
  EXPECT_EQ(h->Width(), 0);
  LImage::SetChecked(h, nullptr);
  EXPECT_EQ(h.Get(), LImage::Null());
  LImage::SetChecked(h, new Picture(true));
  EXPECT_TRUE(h->IsValid());
  h.Reset();
  // The handle has let go of the null image by now, so something else must keep it alive.
  EXPECT_GE(LImage::Null()->RefCount(), 1);
}

}  // namespace

}  // namespace image_test
