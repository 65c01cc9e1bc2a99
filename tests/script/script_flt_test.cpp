#include "script/script_flt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "script/script_random.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace script_flt_test {

namespace {

LScriptValue scratch;

float RunTop(std::string_view text) {
  LScriptMath engine;
  EXPECT_EQ(engine.Compile(text), 0u) << text;
  return engine.CallFunction("").value;
}

TEST(ScriptFlt, ValuesArraysAndBuiltins) {
  struct Case {
    const char* text;
    float result;
  };
  const Case cases[] = {
      // Arrays are shared by reference.
      {"a[0] = 1; b = a; b[0] = 5; a[0]", 5},
      {"a[0] = 1; x = a + 0; x[0] = 7; a[0]", 7},  // Add keeps the left array
      {"a[0] = 1; x = a / 1; x[0] = 7; a[0]", 1},  // Div drops it
      {"a[0] = 1; x = a; x += 1; x[0] = 7; a[0]", 7},
      {"a[7]; arraylength(a)", 8},  // reading creates entry 7 only
      {"arraylength(a)", 0},
      {"a = 3; arraylength(a)", 0},
      {"a[2] = 1; a[5] = 2; a[1] = 3; a[2] + a[5] * 10 + a[1] * 100", 321},  // sparse, inserted in order
      {"a[3] = 9; a[2.5]", 9},
      {"a[-1] = 6; a[-0.5]", 6},  // both are element 4294967295
      {"a[-1] = 6; arraylength(a)", 4294967296.0f},
      // Indexes that no integer holds address element 0.
      {"a[0] = 3; a[0 / 0]", 3},
      {"a[0] = 3; a[1 / 0]", 3},
      {"a[0] = 3; a[-1 / 0]", 3},
      {"a[0] = 3; a[10000000000000000000000]", 3},
      {"a[1][2] = 4; a[1][2]", 4},  // arrays in arrays
      {"p.x = 1; p.y = 2; q = p; q.y", 2},
      // Arguments.
      {"f # $0; f()", 0},
      {"f # $(0 / 0); f(5, 6)", 5},
      {"f # $(-1); f(5, 6)", 0},
      {"f # (x = 1;); f()", 0},
      // min and max keep the leftmost of equals, and NaN neither replaces nor is replaced.
      {"p = 1; p[0] = 10; q = 1; q[0] = 20; m = min(3, p, q); m[0]", 10},
      {"p = 1; p[0] = 10; q = 1; q[0] = 20; m = max(0, p, q); m[0]", 10},
      {"min(4, -1, 2)", -1},
      {"max(4, -1, 2)", 4},
      {"min(1, 0 / 0)", 1},
      {"abs(-2)", 2},
      {"p = 2; p[0] = 4; q = abs(p); q[0]", 4},               // kept with a positive value
      {"p = -2; p[0] = 4; q = abs(p); arraylength(q)", 0},    // lost when negated
      // Arithmetic.
      {"1 / 0 > 1000000", 1},
      {"(0 / 0) != (0 / 0)", 1},
      {"(0 / 0) == (0 / 0)", 0},
      {"x = 0 / 0; !x", 0},
      {"-(0)", 0},
      {"7 / 2", 3.5f},
      {"x = 2; x *= 3; x /= 4", 1.5f},
      {"0.1 + 0.2", 0.1f + 0.2f},  // single precision
      // Mathematical builtins.
      {"floor(-1.5)", -2},
      {"sqrt(16)", 4},
      {"ln(exp(2))", std::log(std::exp(2.0f))},
      {"cos(0) + sin(0)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(RunTop(c.text), c.result);
  }
  EXPECT_TRUE(std::isnan(RunTop("max(0 / 0, 1)")));
}

TEST(ScriptFlt, IndexRoundingIsDefinedForEveryFloat) {
  struct Case {
    float value;
    uint32_t index;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0},          {0.49999997f, 0},   {0.5f, 1},           {2.5f, 3},
      {-0.5f, 4294967295u}, {-1.0f, 4294967295u}, {-2.5f, 4294967293u}, {6.0e9f, 1705032704u},
      {-6.0e9f, 2589934592u}, {std::nanf(""), 0}, {inf, 0},           {-inf, 0},
      {9.2233720e18f, 0},  // 2^63
      {-9.2233720e18f, 0},
      {4.6116860e18f, 0},  // 2^62 is a multiple of 2^32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ScriptIndexFromFloat(c.value), c.index);
  }
}

TEST(ScriptFlt, RandStaysBelowOne) {
  for (uint32_t raw = (1u << 31) - 64; raw < (1u << 31); ++raw) {
    EXPECT_LT(ScriptRandomUnit(raw), 1.0f) << raw;
  }
  EXPECT_EQ(ScriptRandomUnit(0), 0.0f);

  // The seed hook gives the same sequence again.
  LScriptMath engine;
  ASSERT_EQ(engine.Compile("R # (a = rand(); b = rand(); a * 1000 + b)"), 0u);
  SetScriptRandomSeedForTesting(1234);
  const float first = engine.CallFunction("R").value;
  SetScriptRandomSeedForTesting(1234);
  EXPECT_EQ(engine.CallFunction("R").value, first);
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 1001.0f);
}

TEST(ScriptFlt, GlobalsAreSetReadAndResetByCompile) {
  LScriptFlt engine;
  ASSERT_EQ(engine.Compile("total = 0; ADD # total += $0"), 0u);
  engine.SetVar("unknown", 5);  // ignored, nothing created
  EXPECT_EQ(engine.GetVar("unknown").value, 0.0f);
  engine.SetVar("total", 10);
  EXPECT_EQ(engine.CallFunction("ADD", std::vector<LScriptValue>{2.5f}).value, 12.5f);
  EXPECT_EQ(engine.CallFunction("ADD", std::vector<LScriptValue>{1}).value, 13.5f);
  EXPECT_EQ(engine.GetVar("total").value, 13.5f);

  ASSERT_EQ(engine.Compile("total"), 0u);
  EXPECT_EQ(engine.GetVar("total").value, 0.0f);
}

TEST(ScriptFlt, RefusedCallsGiveZeroAndChangeNothing) {
  LScriptFlt engine;
  LScriptValue result = 9;
  EXPECT_FALSE(engine.CallFunction("", {}, result));  // nothing compiled yet
  EXPECT_EQ(result.value, 0.0f);
  EXPECT_EQ(engine.ErrorCode(), 3u);

  ASSERT_EQ(engine.Compile("x = 1; F # x = 2"), 0u);
  EXPECT_TRUE(engine.CallFunction("", {}, result));
  EXPECT_FALSE(engine.CallFunction("G", {}, result));
  EXPECT_EQ(engine.GetVar("x").value, 1.0f);

  EXPECT_NE(engine.Compile("x = (1"), 0u);
  EXPECT_FALSE(engine.CallFunction("F", {}, result));
  EXPECT_EQ(result.value, 0.0f);
}

// A builtin that tries to call back into its own engine.
class ReentrantScript : public LScriptFlt {
 public:
  bool inner_ran = true;

 protected:
  void RegisterBuiltins() override {
    LScriptFlt::RegisterBuiltins();
    Register(
        "again",
        [](LScriptEngine& engine, std::span<LScriptValue>) {
          auto& self = static_cast<ReentrantScript&>(engine);
          LScriptValue inner;
          self.inner_ran = self.CallFunction("", {}, inner);
          return LScriptValue(1);
        },
        0, 0);
  }
};

TEST(ScriptFlt, CallsDoNotNest) {
  ReentrantScript engine;
  ASSERT_EQ(engine.Compile("again() + 1"), 0u);
  EXPECT_EQ(engine.CallFunction("").value, 2.0f);
  EXPECT_FALSE(engine.inner_ran);
}

TEST(ScriptFlt, LoopPastTheStepBudgetIsRefusedAndLoggedOnce) {
  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  LScriptFlt engine;
  engine.SetStepBudget(100000);
  ASSERT_EQ(engine.Compile("n = 0; SPIN # @ 1 n++; COUNT # @ n < 100 n++"), 0u);
  LScriptValue result = 5;
  EXPECT_FALSE(engine.CallFunction("SPIN", {}, result));
  EXPECT_EQ(result.value, 0.0f);
  EXPECT_FALSE(engine.CallFunction("SPIN", {}, result));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("SPIN"), std::string::npos);

  // The engine stays usable; globals keep what the refused call did.
  engine.SetVar("n", 0);
  EXPECT_TRUE(engine.CallFunction("COUNT", {}, result));
  EXPECT_EQ(engine.GetVar("n").value, 100.0f);
  SetLogSinkForTesting(nullptr);
}

TEST(ScriptFlt, EntriesMovedByInsertionsCountAgainstTheStepBudget) {
  // Filling an array from the top down moves every entry on each insertion:
  // about 30,000 instructions, but 4.5 million entries moved. Unbounded, the
  // same loop with a budget of 10^7 would run for minutes.
  LScriptFlt engine;
  engine.SetStepBudget(100000);
  ASSERT_EQ(engine.Compile("DOWN # (i = 0; @ i < 3000 (a[0 - i] = 1; i++); 1);"
                           "UP # (i = 0; @ i < 3000 (b[i] = 1; i++); 1)"),
            0u);
  EXPECT_EQ(engine.CallFunction("UP").value, 1.0f);  // appending moves nothing
  LScriptValue result;
  EXPECT_FALSE(engine.CallFunction("DOWN", {}, result));
}

TEST(ScriptFlt, ArrayCyclesAreReleasedWhenGlobalsAreCleared) {
  // LeakSanitizer reports the arrays if a cycle survives.
  LScriptFlt engine;
  ASSERT_EQ(engine.Compile("a[0] = a; b.self = b; b = 0; F # (l[0] = l; l[1] = 2)"), 0u);
  ASSERT_TRUE(engine.CallFunction("", {}, scratch));
  EXPECT_EQ(engine.CallFunction("F").value, 2.0f);  // a cycle in a local
  ASSERT_EQ(engine.Compile("c[0] = c"), 0u);

  // An array the host still holds survives a compile with its contents.
  ASSERT_TRUE(engine.CallFunction("", {}, scratch));
  LScriptValue held = engine.GetVar("c");
  ASSERT_EQ(engine.Compile("1"), 0u);
  ASSERT_TRUE(held.array);
  EXPECT_TRUE(held.array->At(0).array.Get() == held.array.Get());
  held.array->At(0) = LScriptValue();  // the host breaks its own cycle
}

TEST(ScriptFlt, CyclesMadeOnEveryCallDoNotPileUp) {
  // Each call leaves a self-referencing local array and a dropped global
  // cycle behind; an equipment script runs such a call every output frame.
  LScriptFlt engine;
  ASSERT_EQ(engine.Compile("keep[0] = 1; CALC # (l[0] = l; g.self = g; g = 0; keep[0] += 1)"), 0u);
  ASSERT_TRUE(engine.CallFunction("", {}, scratch));
  LScriptValue held = engine.GetVar("keep");
  for (int frame = 0; frame < 20000; ++frame) engine.CallFunction("CALC");
  EXPECT_LT(engine.Arrays().Count(), 10000u);
  // What globals and the host still hold is untouched.
  EXPECT_EQ(engine.GetVar("keep").array->At(0).value, 20001.0f);
  EXPECT_TRUE(held.array.Get() == engine.GetVar("keep").array.Get());
}

TEST(ScriptFlt, DeepArrayChainsAreReleasedWithoutRecursion) {
  LScriptFlt engine;
  ASSERT_EQ(engine.Compile("i = 0; @ i < 200000 (b = a; a = 0; a[0] = b; i++)"), 0u);
  EXPECT_TRUE(engine.CallFunction("", {}, scratch));
  ASSERT_EQ(engine.Compile("1"), 0u);  // drops the chain
}

// An equipment definition's script: run once, then per frame DELTA and CALC
// with inputs written to IN and outputs read from OUT.
constexpr const char* kEquipmentScript = R"(
  CONTROLS = 0; UNITS = 0;
  IN[0] = 0; IN[1] = 0;
  OUT[0] = 0;
  phase = 0; speed = 1;
  PARAM # (speed = $0);
  DELTA # (phase += $0 * speed; phase = phase - floor(phase));
  CALC # (
    OUT[0] = IN[0] * 255;                                     // dimmer
    OUT[1] = floor(sin(phase * 6.2831853) * 127.5 + 127.5);  // wave
    OUT[2] = min(IN[1] * 2, 1) * 255;                        // clipped
    CONTROLS * UNITS
  )
)";

TEST(ScriptFlt, EquipmentScriptGivesFixedOutputs) {
  LScriptMath engine;
  ASSERT_EQ(engine.Compile(kEquipmentScript), 0u);
  ASSERT_TRUE(engine.CallFunction("", {}, scratch));
  engine.SetVar("CONTROLS", 3);
  engine.SetVar("UNITS", 2);

  LScriptValue in = engine.GetVar("IN");
  ASSERT_TRUE(in.array);
  in.array->At(0) = 0.5f;
  in.array->At(1) = 0.75f;
  EXPECT_TRUE(engine.CallFunction("PARAM", std::vector<LScriptValue>{2}).value == 2.0f);
  engine.CallFunction("DELTA", std::vector<LScriptValue>{0.125f});
  EXPECT_FLOAT_EQ(engine.GetVar("phase").value, 0.25f);
  EXPECT_EQ(engine.CallFunction("CALC", std::vector<LScriptValue>{0}).value, 6.0f);

  LScriptValue out = engine.GetVar("OUT");
  ASSERT_TRUE(out.array);
  EXPECT_FLOAT_EQ(out.array->At(0).value, 127.5f);
  EXPECT_FLOAT_EQ(out.array->At(1).value, 255.0f);
  EXPECT_FLOAT_EQ(out.array->At(2).value, 255.0f);
}

}  // namespace

}  // namespace script_flt_test
