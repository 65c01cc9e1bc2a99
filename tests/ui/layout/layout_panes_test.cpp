// The geometry builtins, run as layout text in both evaluators over a frame
// of three panes.
#include "ui/layout/layout_panes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "tests/support/layout_support.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace layout_panes_test {

namespace {

using layout_support::MakeFrame;

// Pane 1 answers 1000 + hint for its width and 2000 + hint for its height,
// so that a test sees the hint arrive.
class HintPane : public LPane {
 public:
  explicit HintPane(LPane& frame) : LPane(&frame, &frame) {}
  int32_t PrefWidth(int32_t hint) override { return 1000 + hint; }
  int32_t PrefHeight(int32_t hint) override { return 2000 + hint; }
};

struct Panes {
  std::unique_ptr<pane_support::TestFrame> frame = MakeFrame();
  HintPane first{*frame};
  LPane second{frame.get(), frame.get()};  // hidden
  LPane third{frame.get(), frame.get()};

  Panes() {
    first.SetFrame({10, 20, 110, 45});
    second.ChangeState(LPaneState::kHide);
    third.SetFrame({1, 2, 3, 4});
  }
  std::vector<CLRect> Frames() const { return {first.Frame(), second.Frame(), third.Frame()}; }
};

TEST(LayoutPanes, BuiltinsAnswerAlikeInBothEvaluators) {
  struct Case {
    const char* text;                 // the same text in both syntaxes
    int32_t calc;                     // its value in the direct evaluator
    std::optional<int32_t> script;    // in the compiled one; none: not its syntax
    CLRect third = {1, 2, 3, 4};      // pane 3's frame afterwards
  };
  const Case cases[] = {
      {"shown(0)", 1, 1},
      {"shown(1) * 10 + shown(2)", 10, 10},  // pane 2 is hidden
      {"shown(5) + shown(-1)", 0, 0},
      {"w(5) + h(5) + l(5) + t(5) + r(5) + b(5) + wp(5) + hp(5, 3)", 0, 0},
      {"pp(5, 1, 2, 3, 4)", 0, 5},  // a missing pane is left alone
      {"pp(-2, 1, 2, 3, 4)", 0, -2},
      {"sys(0) + sys(2) * 100 + sys(3) * 10000", 161616, 161616},
      {"sys(4) + sys(-1)", 0, 0},
      {"w(0) + h(0) + wp(0) + hp(0)", 0, 0},  // the self rectangle starts all zero
      {"pp(0, 40, 40, 140, 90); w(0) * 1000 + h(0)", 100050, 100050},
      {"pp(0, 40, 40, 140, 90); wp(0) * 1000 + hp(0)", 100050, 100050},  // hp(0) is the height
      {"pp(0, 40, 40, 140, 90); l(0) * 1000000 + t(0) * 10000 + r(0) * 100 + b(0)", 40414090,
       40414090},
      {"w(1) * 1000 + h(1)", 100025, 100025},
      {"l(1) * 1000000 + t(1) * 10000 + r(1) * 100 + b(1)", 10211045, 10211045},
      {"wp(1)", 1000, 1000},
      {"wp(1, 7) * 10000 + hp(1, -3)", 10071997, 10071997},
      {"pp(3, 5, 6, 70, 80); w(3) * 1000 + h(3)", 65074, 65074, {5, 6, 70, 80}},
      {"sqrt(12) * 100 + sqrt(13)", 304, 304},
      {"sqrt(-1)", 0, 0},
      {"min(4, -1, -1) * 10 + max(3, 9, 2)", -1, -1},
      {"abs(-5)", 0, 5},  // abs is the compiled evaluator's only
      // The direct evaluator's reading rules hold in the layout evaluator.
      {"x = 7 / 0 * 3", 3, std::nullopt},
      {"a = 1 b = 2", 2, std::nullopt},
      {"f #%0 * 10 + %5#; f(7)", 70, std::nullopt},
      {"sum #s = 0; %i(s = s + %i); s#; sum(4, 5, 6)", 15, std::nullopt},
      {"deep #deep() + 1#; deep()", 64, std::nullopt},  // macros nest 64 deep at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      Panes panes;
      LLayoutCalc calc(panes.frame->children);
      EXPECT_EQ(calc.RunLine(c.text), c.calc);
      EXPECT_EQ(panes.third.Frame(), c.third);
      EXPECT_EQ(panes.first.Frame(), (CLRect{10, 20, 110, 45}));
    }
    if (c.script) {
      Panes panes;
      LLayoutScript script(panes.frame->children);
      const std::string_view lines[] = {"", "", c.text};
      ASSERT_EQ(script.Compile(lines), 0u);
      EXPECT_EQ(script.CallFunction("LAYO"), *c.script);
      EXPECT_EQ(panes.third.Frame(), c.third);
      EXPECT_EQ(panes.first.Frame(), (CLRect{10, 20, 110, 45}));
    }
  }
}

TEST(LayoutPanes, SizesOfHugeRectanglesAreHeldAtTheLimit) {
  auto frame = MakeFrame();
  LPane pane(frame.get(), frame.get());
  pane.SetFrame({-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647});
  LLayoutPanes panes(frame->children);
  const int32_t one[] = {1};
  EXPECT_EQ(LLayoutPanes::Width(panes, one), 2147483647);
  EXPECT_EQ(LLayoutPanes::Height(panes, one), 2147483647);
}

}  // namespace

}  // namespace layout_panes_test
