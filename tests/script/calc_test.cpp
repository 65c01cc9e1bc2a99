#include "script/calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace calc_test {

namespace {

class CapturedLog {
 public:
  CapturedLog() {
    SetLogSinkForTesting([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~CapturedLog() { SetLogSinkForTesting({}); }
  std::vector<std::string> lines;
};

TEST(Calc, TextsGiveTheirValues) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"1 + 2 * 3", 7},
      {"7 / 0 * 3", 3},  // the zero divisor ends the term; "*" is skipped and 3 is the next expression
      {"(7 / 0 * 3)", 3},
      {"2 * (7 / 0) * 3", 0},                                    // a cut inside parentheses stays inside
      {"x = 7 / 0 * 3; x", 0},
      {"0 - 2147483647 - 1 / 1", -2147483647 - 1},
      {"x = 0 - 2147483647 - 1; x / (0 - 1)", -2147483647 - 1},  // the wrapped quotient, no trap
      {"2147483648 / (0 - 1)", -2147483647 - 1},
      {"4294967297", 1},                                         // numbers wrap at 32 bits
      {"2147483647 + 1", -2147483647 - 1},
      {"-7 / 2", -3},                                            // truncation toward zero
      {"+5", 5},                                                 // a stray "+" reads as 0 first
      {"a = 1 b = 2", 2},
      {"a = 1\nb = 2\r\na + b", 3},                              // line ends end expressions
      {"(1; 2, 3)", 3},
      {"sqrt(12) * 100 + sqrt(13)", 304},
      {"sqrt(0 - 4)", 0},
      {"sqrt(2147483647)", 46341},
      {"min(4, 0 - 2, 9) * 10 + max(4, 2, 9)", -11},
      {"min()", 0},
      {"nothing(1, 2)", 0},
      {"y = 3; g #y * 2#; g()", 6},                              // a macro sees its caller's variables
      {"x = 5; m #x = 9#; m(); x", 5},                           // and its own assignments go with it
      {"m #1#; m #2#; m()", 2},                                  // a later definition replaces the body
      {"f #%0 * 10 + %5#; f(7)", 70},                            // an argument out of range reads 0
      {"f #k = 1; %k#; f(4, 5)", 5},
      {"c #%0 + 1#; c()", 1},                                    // an empty list passes one 0
      {"sum #s = 0; %i(s = s + %i); s#; sum(4, 5, 6)", 15},      // the loop runs for i = 0, 1, 2
      {"n #%i(t = t + 1); t#; t = 0; n(); t", 0},               // the body runs once even with no arguments
      {"once #%i(z = 7)#; once(); z", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LCalc calc;
    EXPECT_EQ(calc.RunText(c.text), c.value);
  }
}

TEST(Calc, StrayTokensLeaveLaterNamesUndefined) {
  LCalc calc;
  EXPECT_EQ(calc.RunText("x = 7 / 0 * 3"), 3);
  EXPECT_EQ(calc.GetVar("x"), 0);
  EXPECT_EQ(calc.RunText("a = 1 b = 2"), 2);
  EXPECT_EQ(calc.GetVar("a"), 1);
  for (const LCalc::Variable& variable : calc.Variables()) EXPECT_NE(variable.name.View(), "b");
}

TEST(Calc, TopLevelNamesOutliveTheirRun) {
  LCalc calc;
  calc.RunText("k = 4; twice #%0 * 2#");
  EXPECT_EQ(calc.RunText("twice(k) + 1"), 9);
  EXPECT_EQ(calc.SetVar("k", 10), 10);
  EXPECT_EQ(calc.RunText("k"), 10);

  // Definitions carried from another evaluator are found after this one's.
  LCalc next;
  next.RunText("k = 1");
  next.AppendVariables(calc.Variables());
  next.AppendMacros(calc.Macros());
  EXPECT_EQ(next.RunText("twice(k)"), 2);
}

TEST(Calc, RunawayTextsStopAndLogOnce) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"r #r() + 1#; r()", 64},                 // recursion stops at the macro depth
      {"e #e() + e() + 1#; e()", -1},           // doubling calls stop at the step budget
      {"f #%i(i = 0)#; f(1, 2); 5", 5},          // a loop whose counter never grows
      {"q #%i(i = 0 - 9)#; q(1); 6", 6},         // a counter kept below zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CapturedLog log;
    LCalc calc;
    const int32_t value = calc.RunText(c.text);
    if (c.value >= 0) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(log.lines.size(), 1u);
  }

  // Deeply nested parentheses and signs neither crash nor hang.
  for (const char opener : {'(', '-'}) {
    CapturedLog log;
    LCalc calc;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12  // false bounds warnings, as in file_save_test.cpp
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    calc.RunText(std::string(100000, opener) + "1");
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(calc.RunText("ok = 3; ok"), 3) << "the next run starts afresh";
  }
}

}  // namespace

}  // namespace calc_test
