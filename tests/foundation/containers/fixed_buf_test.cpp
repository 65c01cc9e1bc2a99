#include "foundation/containers/fixed_buf.h"

#include <gtest/gtest.h>

#include <algorithm>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fixed_buf_test {

namespace {

TEST(FixedBuf, StartsFilledOrEmpty) {
  LTripleBuf triples(3);
  ASSERT_EQ(triples.Count(), 3u);
  for (const LTriple& t : triples.Span()) {
    EXPECT_EQ(t.kind, 1u);
    EXPECT_EQ(t.channel, 0u);
    EXPECT_EQ(t.step, 0u);
  }
  LTripleBuf none(0);
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.Data(), nullptr);

  LIntBuf ints(4);
  EXPECT_EQ(std::count(ints.Span().begin(), ints.Span().end(), 0u), 4);
}

}  // namespace

}  // namespace fixed_buf_test
