#include "script/script_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace script_int_test {

namespace {

int32_t RunTop(std::string_view text) {
  LScriptInt engine;
  EXPECT_EQ(engine.Compile(text), 0u) << text;
  return engine.CallFunction("");
}

TEST(ScriptInt, ArithmeticWrapsAndTruncates) {
  struct Case {
    const char* text;
    int32_t result;
  };
  const Case cases[] = {
      {"7 / 2", 3},
      {"-7 / 2", -3},
      {"2147483647 + 1", INT32_MIN},
      {"-2147483647 - 2", INT32_MAX},
      {"65536 * 65536 + 5", 5},
      {"x = 2147483647; x++; x", INT32_MIN},
      {"x = 2147483647; x += 1", INT32_MIN},
      {"x = -2147483648; -x", INT32_MIN},
      {"abs(-2147483648)", INT32_MIN},
      {"abs(-5)", 5},
      {"min(4, -1, -1)", -1},
      {"max(4, 9, -1)", 9},
      {"3.9", 3},
      {".5", 0},
      {"2147483648", INT32_MIN},  // wraps like the arithmetic
      {"arraylength(5)", 0},
      {"-1 < 0", 1},               // signed comparisons
      {"(-1 <= -2) * 100 + (-1 <= -1) * 10 + (-1 <= 0)", 11},
      {"(-1 >= -2) * 100 + (-1 >= -1) * 10 + (-1 >= 0)", 110},
      {"f # $(-1); f(7)", 0},      // a negative argument number is out of range
      {"f # $1; f(7, 8)", 8},
      // No arrays: an element reads its base value and stores change nothing.
      {"a = 7; a[3]", 7},
      {"a = 7; a[3] = 5", 5},
      {"a = 7; a[3] = 5; a", 7},
      {"a = 7; a.x++; a", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunTop(c.text), c.result);
  }
}

// Every division form gives 0 for a zero divisor and INT32_MIN for
// INT32_MIN / -1, without a trap (the test build traps on undefined behaviour).
TEST(ScriptInt, EveryDivisionFormHasADefinedResult) {
  struct Form {
    const char* text;  // n is the dividend, d the divisor
    bool statement;    // the result is read from x instead
  };
  const Form forms[] = {
      {"n / (d)", false},       // Div
      {"n / d", false},         // DivFrom
      {"x = n; x /= d", false}, // DivStore
      {"x = n; x /= d;", true}, // DivStorePop
      // Element forms divide a scratch copy of the base value.
      {"a = n; a[5] /= d; a[5] /= d", false},  // DivStorePop, then DivStore
  };
  struct Operands {
    int32_t n;
    int32_t d;
    int32_t expected;
  };
  const Operands operands[] = {{1, 0, 0}, {INT32_MIN, 0, 0}, {INT32_MIN, -1, INT32_MIN}, {-9, -1, 9}, {9, 2, 4}};
  for (const Form& form : forms) {
    LScriptInt engine;
    ASSERT_EQ(engine.Compile(form.text), 0u) << form.text;
    for (const Operands& o : operands) {
      SCOPED_TRACE(testing::Message() << form.text << " with " << o.n << " / " << o.d);
      engine.SetVar("n", o.n);
      engine.SetVar("d", o.d);
      const int32_t result = engine.CallFunction("");
      EXPECT_EQ(form.statement ? engine.GetVar("x") : result, o.expected);
    }
  }
  EXPECT_EQ(RunTop("1 / 0"), 0);
  EXPECT_EQ(RunTop("-2147483648 / -1"), INT32_MIN);
}

TEST(ScriptInt, CallsTakeIntegerArguments) {
  LScriptInt engine;
  EXPECT_EQ(engine.CallFunction(""), 0);  // refused before a compile
  ASSERT_EQ(engine.Compile("w = 10; PLACE # (w = $0 + $1 * 2; $#)"), 0u);
  int32_t result = -1;
  EXPECT_TRUE(engine.CallFunction("PLACE", std::vector<int32_t>{3, 4}, result));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(engine.GetVar("w"), 11);
  EXPECT_EQ(engine.GetVar("missing"), 0);
}

}  // namespace

}  // namespace script_int_test
