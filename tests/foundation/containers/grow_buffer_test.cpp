#include "foundation/containers/grow_buffer.h"

#include <gtest/gtest.h>

#include <numeric>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace grow_buffer_test {

namespace {

TEST(GrowBuffer, ResizeKeepsContentsOnlyWhenAsked) {
  LGrowBuffer<int> buffer(4);
  std::iota(buffer.Data(), buffer.Data() + 4, 1);
  ASSERT_TRUE(buffer.Resize(8, true));
  EXPECT_EQ(buffer.Data()[3], 4);
  ASSERT_TRUE(buffer.Reserve(8, 100, false));  // already big enough: nothing
  EXPECT_EQ(buffer.Capacity(), 8u);
  ASSERT_TRUE(buffer.Reserve(9, 3, true));
  EXPECT_EQ(buffer.Capacity(), 12u);
  EXPECT_EQ(buffer.Data()[0], 1);

  LMallocPtr<int> block = buffer.Detach();
  EXPECT_EQ(block[1], 2);
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Capacity(), 0u);

  ASSERT_TRUE(buffer.Resize(3, false));
  ASSERT_TRUE(buffer.Resize(0, true));
  EXPECT_EQ(buffer.Data(), nullptr);
}

}  // namespace

}  // namespace grow_buffer_test
