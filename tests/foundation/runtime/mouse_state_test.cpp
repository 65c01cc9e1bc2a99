// The mouse state's wheel steps: whole steps of a divisor, the remainder
// carried into the next delta of the same axis, the limit.
#include "foundation/runtime/mouse_state.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mouse_state_test {

namespace {

TEST(MouseState, WheelStepsCarryTheRemainderToTheNextDelta) {
  LMouseState mouse;
  mouse.SetEvent({0, 0}, 0, 2, 0);
  EXPECT_EQ(mouse.WheelStepY(0, 3), 0);
  mouse.SetEvent({0, 0}, 0, 2, 0);
  EXPECT_EQ(mouse.WheelStepY(0, 3), 1);  // 2 + 2 = 4: one step, 1 left
  mouse.SetEvent({0, 0}, 0, 2, 0);
  EXPECT_EQ(mouse.WheelStepY(0, 3), 1);  // 1 + 2 = 3

  // The other axis keeps its own remainder; a delta of 0 answers 0 and keeps it.
  mouse.SetEvent({0, 0}, -2, 0, 0);
  EXPECT_EQ(mouse.WheelStepX(0, 3), 0);
  EXPECT_EQ(mouse.WheelStepY(0, 3), 0);
  mouse.SetEvent({0, 0}, -1, 0, 0);
  EXPECT_EQ(mouse.WheelStepX(0, 3), -1);
}

TEST(MouseState, WheelStepsAreClampedToTheLimitAndDivisorsBelow2CountAs1) {
  LMouseState mouse;
  mouse.SetEvent({0, 0}, 0, 100, 0);
  EXPECT_EQ(mouse.WheelStepY(5, 10), 5);
  mouse.SetEvent({0, 0}, 0, -7, 0);
  EXPECT_EQ(mouse.WheelStepY(0, 0), -7);
  EXPECT_EQ(mouse.WheelStepY(3, -4), -3);
}

}  // namespace

}  // namespace mouse_state_test
