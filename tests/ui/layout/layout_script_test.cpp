// The compiled layout evaluator: how its lines become functions, and what a
// layout that does not compile leaves.
#include "ui/layout/layout_script.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/text/text_stream.h"
#include "tests/support/layout_support.h"
#include "ui/layout/layout_calc.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace layout_script_test {

namespace {

using layout_support::MakeFrame;

// Line 1 assigns `width` without line 0 naming it; line 0 names `depth`.
constexpr std::string_view kScopeLayout[] = {
    "depth = 0;",
    "width = 30; depth = 7; pp(0, 0, 0, width, depth)",
    "pp(1, 0, 0, width, depth)",
};

TEST(LayoutScript, ANameFirstAssignedInLineOneIsLocalToItUnlessLineZeroNamesIt) {
  {
    auto frame = MakeFrame();
    LPane pane(frame.get(), frame.get());
    LLayoutScript script(frame->children);
    ASSERT_EQ(script.Compile(kScopeLayout), 0u);
    ASSERT_TRUE(script.RunPref());
    EXPECT_EQ(script.SelfRect(), (CLRect{0, 0, 30, 7}));
    ASSERT_TRUE(script.RunLayout());
    EXPECT_EQ(pane.Frame(), (CLRect{0, 0, 0, 7})) << "width reads 0 in line 2";
    EXPECT_EQ(script.GetVar("depth"), 7);
  }
  {
    auto frame = MakeFrame();
    LPane pane(frame.get(), frame.get());
    LLayoutCalc calc(frame->children);
    for (const std::string_view line : kScopeLayout) calc.RunLine(line);
    EXPECT_EQ(pane.Frame(), (CLRect{0, 0, 30, 7})) << "width keeps its value in line 2";
  }
}

TEST(LayoutScript, AFailedCompileRefusesEveryRunAndSaysWhere) {
  auto frame = MakeFrame();
  LPane pane(frame.get(), frame.get());
  LLayoutScript script(frame->children);
  EXPECT_FALSE(script.RunPref()) << "refused before any compile";

  const std::string_view broken[] = {"", "pp(0, 0, 0, 10, 10)", "pp(1, 1, 1, 5 5)"};
  LSizedTextStream<64> errors;
  EXPECT_NE(script.Compile(broken, &errors), 0u);
  // rfind with position 0 tests for a prefix, so the text after "Line " is left open.
  EXPECT_EQ(std::string(errors.View()).rfind("Error: ArgList, Line ", 0), 0u) << errors.View();
  EXPECT_FALSE(script.RunPref());
  EXPECT_FALSE(script.RunLayout());
  EXPECT_EQ(script.SelfRect(), CLRect{});
  EXPECT_EQ(pane.Frame(), CLRect{});
}

TEST(LayoutScript, TopLevelLinesNeedNoClosingSemicolonAndGlobalsOutliveARun) {
  auto frame = MakeFrame();
  LLayoutScript script(frame->children);
  const std::string_view lines[] = {"size = 5", "pp(0, 0, 0, size, size); size = size + 1", ""};
  ASSERT_EQ(script.Compile(lines), 0u);
  ASSERT_TRUE(script.RunPref());
  EXPECT_EQ(script.SelfRect(), (CLRect{0, 0, 5, 5}));
  // The first run left size at 6. SetVar replaces that with 20, which the second run uses for the
  // rectangle before raising it to 21.
  script.SetVar("size", 20);
  ASSERT_TRUE(script.RunPref());
  EXPECT_EQ(script.SelfRect(), (CLRect{0, 0, 20, 20}));
  EXPECT_EQ(script.GetVar("size"), 21);
}

}  // namespace

}  // namespace layout_script_test
