#include "foundation/containers/index_shifter.h"

#include <gtest/gtest.h>

#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace index_shifter_test {

namespace {

TEST(IndexShifter, PositionsInsideShiftAfterTheFirstAndPositionsBeyondAppend) {
  struct Case {
    uint32_t count;
    std::vector<int64_t> raw;
    std::vector<int64_t> shifted;
  };
  const Case cases[] = {
      {5, {2}, {2}},                  // a single insertion lands where it points
      {5, {2, 3, 4}, {2, 2, 2}},      // a run: each after the first one place back, shifted by those made
      {5, {7, 9}, {7, 9}},            // beyond the end: appends, each growing the list
      {5, {1, 3, 8, 2}, {1, 2, 7, 1}},
      {0, {0, 0}, {0, 0}},            // an empty list: every insertion appends
  };
  for (const Case& c : cases) {
    IndexShifter shifter;
    shifter.Init(c.count);
    std::vector<int64_t> out;
    for (const int64_t raw : c.raw) out.push_back(shifter.Next(raw));
    EXPECT_EQ(out, c.shifted) << "count " << c.count;
  }
}

}  // namespace

}  // namespace index_shifter_test
