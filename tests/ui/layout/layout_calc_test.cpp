// The direct layout evaluator's start: the shared definitions of STDLAYOUT,
// copied into every evaluator.
#include "ui/layout/layout_calc.h"

#include <gtest/gtest.h>

#include "foundation/res/str_list_res.h"
#include "tests/support/layout_support.h"
#include "ui/layout/std_layout.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace layout_calc_test {

namespace {

using layout_support::MakeFrame;
using layout_support::SizedPane;

TEST(LayoutCalc, EveryEvaluatorStartsWithStdLayoutsDefinitionsAndNoOtherEvaluatorsChanges) {
  auto frame = MakeFrame();
  SizedPane pane(*frame, 10, 10);

  // An evaluator made before the resources are in the chain goes without;
  // the next one, made after, still finds them.
  if (LStrListRes(kStdLayoutName, nullptr, kResTypeLayout).Count() == 0) {
    LLayoutCalc early(frame->children);
    EXPECT_EQ(early.GetVar("kStdSpc"), 0);
    EXPECT_EQ(early.RunLine("PlaceSize(1, 1, 2, 3, 4)"), 0);
    EXPECT_EQ(pane.Frame(), CLRect{});
  }
  layout_support::UseAppResources();

  LLayoutCalc first(frame->children);
  const int32_t std_spc = first.GetVar("kStdSpc");
  ASSERT_GT(std_spc, 0);
  first.RunLine("kStdSpc = 1; mine = 5; PlaceSize #0#");

  LLayoutCalc second(frame->children);
  EXPECT_EQ(second.GetVar("kStdSpc"), std_spc);
  EXPECT_EQ(second.GetVar("mine"), 0);
  second.RunLine("PlaceSize(1, 1, 2, 3, 4)");
  EXPECT_EQ(pane.Frame(), (CLRect{1, 2, 4, 6}));
  // Its own assignment hides the copy.
  second.RunLine("kStdSpc = 3");
  EXPECT_EQ(second.GetVar("kStdSpc"), 3);
  EXPECT_EQ(LLayoutCalc(frame->children).GetVar("kStdSpc"), std_spc);
}

}  // namespace

}  // namespace layout_calc_test
