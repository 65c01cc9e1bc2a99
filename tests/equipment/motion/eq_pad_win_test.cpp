// The pad window: titled from its texts, the pad filling it, the pad's
// changes reaching the owner, and a new window taking the size the last one
// was given at its laid-out position.
#include "equipment/motion/eq_pad_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

namespace eq_pad_win_test {
namespace {

class EqPadWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    CEqPadWin::ForgetLastPlaceForTesting();
  }
  void TearDown() override {
    CEqPadWin::ForgetLastPlaceForTesting();
    window_support::WindowTest::TearDown();
  }
  window_support::WindowOwner owner;
};

TEST_F(EqPadWin, ThePadFillsTheWindowAndItsChangesReachTheOwner) {
  CEqPadWin window(&owner, nullptr);
  const CLRect content = window.WindowContentRect();
  EXPECT_EQ(window.Pad().Frame().Width(), content.Width());
  EXPECT_EQ(window.Pad().Frame().Height(), content.Height());
  owner.received.clear();
  window.Pad().Follow({0, 0});
  EXPECT_EQ(std::count_if(owner.received.begin(), owner.received.end(),
                          [](LEventId id) { return std::string_view(id) == CPadPane_Change; }),
            1);
}

TEST_F(EqPadWin, ANewWindowTakesTheLastSizeAtItsOwnPlace) {
  CLRect first_place;
  {
    CEqPadWin first(&owner, nullptr);
    first_place = first.WindowContentRect();
    first.SetWindowContentRect({40, 50, 340, 250});
  }
  EXPECT_EQ(CEqPadWin::LastPlace(), (CLRect{40, 50, 340, 250}));
  const std::unique_ptr<CEqPadWin> second = CEqPadWin::Open(&owner, nullptr);
  const CLRect place = second->WindowContentRect();
  EXPECT_EQ(place.left, first_place.left);
  EXPECT_EQ(place.top, first_place.top);
  EXPECT_EQ(place.Width(), 300);
  EXPECT_EQ(place.Height(), 200);
}

}  // namespace
}  // namespace eq_pad_win_test
