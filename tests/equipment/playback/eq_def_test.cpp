// The script holder of an effect: what the script sees of the host's calls
// and globals, and what becomes of scripts that fail or never end.
#include "equipment/playback/eq_def.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/log.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_def_test {

namespace {

// A script that declares the host's globals, then `body`.
std::string Script(std::string_view body) {
  std::string text = "CONTROLS = 0; UNITS = 0; IN[0] = 0; OUT[0] = 0; ";
  text.append(body);
  return text;
}

// DELTA's argument is the signed millisecond difference in seconds, across
// the 32-bit wrap of the tick too.
TEST(EqDef, DeltaHearsTheSecondsSinceThePreviousDelta) {
  struct Case {
    uint32_t created, now;
    float seconds;
  };
  const Case cases[] = {
      {1000, 1250, 0.25f},
      {0xFFFFFF00u, 0x00000100u, 0.512f},
      {5000, 4000, -1.0f},
      {7, 7, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    CEqDef def(Script("d = 9; DELTA # (d = $0); CALC # (OUT[0] = d)"), c.created);
    EXPECT_TRUE(def.CallDelta(c.now));
    EXPECT_EQ(def.LastTick(), c.now);
    EXPECT_TRUE(def.CallCalc(0));
    EXPECT_FLOAT_EQ(def.GetOut(0), c.seconds);
  }
}

TEST(EqDef, TheScriptSeesControlsUnitsInputsAndParameters) {
  CEqDef def(Script("p = 0; s = 0; PARAM # (p = $0 * 100 + $1 * 10 + $2); "
                    "START # (s = 1); CALC # (OUT[0] = CONTROLS; OUT[1] = UNITS; "
                    "OUT[2] = IN[3] + $0; OUT[3] = p; OUT[4] = s)"),
             0);
  ASSERT_EQ(def.CompileError(), 0u);
  def.AddControl(4);
  def.AddControl(CEqDef::kNoChannel);
  def.AddControl(0);
  EXPECT_EQ(def.ControlCount(), 3u);
  EXPECT_EQ(def.Control(1), CEqDef::kNoChannel);
  EXPECT_EQ(def.Control(9), CEqDef::kNoChannel) << "past the list";
  def.SetUnits(5);
  def.SetIn(3, 0.25f);
  const std::vector<float> params = {1, 2, 3};
  EXPECT_TRUE(def.CallParam(params));
  EXPECT_TRUE(def.CallStart());
  EXPECT_TRUE(def.CallUpdate()) << "not defined: nothing happens";
  EXPECT_TRUE(def.CallCalc(2));
  EXPECT_EQ(def.GetOut(0), 3.0f);
  EXPECT_EQ(def.GetOut(1), 5.0f);
  EXPECT_EQ(def.GetOut(2), 2.25f);
  EXPECT_EQ(def.GetOut(3), 123.0f);
  EXPECT_EQ(def.GetOut(4), 1.0f);
  EXPECT_EQ(def.GetOut(40), 0.0f) << "never set";
}

// A script that declares none of the host's globals: setting them creates
// nothing, reading OUT gives 0.
TEST(EqDef, GlobalsTheScriptDoesNotDeclareStayAbsent) {
  CEqDef def("x = 1; CALC # (x = IN[0] + 1)", 0);
  ASSERT_EQ(def.CompileError(), 0u);
  def.AddControl(0);
  def.SetUnits(2);
  def.SetIn(0, 0.5f);
  EXPECT_TRUE(def.CallCalc(0));
  EXPECT_EQ(def.GetOut(0), 0.0f);
  EXPECT_TRUE(def.Runs());
}

// "IN" declared as a plain number still receives the inputs as elements.
TEST(EqDef, InputsReachAnInThatHoldsNoArrayYet) {
  CEqDef def("IN = 0; OUT = 0; CALC # (OUT[0] = IN[0] + IN[1])", 0);
  def.SetIn(0, 0.25f);
  def.SetIn(1, 0.5f);
  EXPECT_TRUE(def.CallCalc(0));
  EXPECT_EQ(def.GetOut(0), 0.75f);
}

TEST(EqDef, AScriptThatDoesNotCompileDoesNothing) {
  CEqDef def(Script("CALC # (OUT[0] = 1"), 0);
  EXPECT_NE(def.CompileError(), 0u);
  EXPECT_FALSE(def.Runs());
  def.AddControl(0);
  def.SetIn(0, 1.0f);
  EXPECT_FALSE(def.CallDelta(10));
  EXPECT_FALSE(def.CallStart());
  EXPECT_FALSE(def.CallCalc(0));
  EXPECT_EQ(def.GetOut(0), 0.0f);
}

// A call past the step budget is refused with one log line, and the holder
// runs the script no more: neither the looping call nor any other.
TEST(EqDef, ACallPastTheStepBudgetStopsTheScript) {
  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  CEqDef def(Script("n = 0; DELTA # (n = n + 1); CALC # (OUT[0] = 1; @ ($0 > 0) (n = n + 1))"), 0);
  def.SetStepBudget(10'000);
  EXPECT_TRUE(def.CallCalc(0)) << "no loop for unit 0";
  EXPECT_FALSE(def.CallCalc(1));
  EXPECT_FALSE(def.Runs());
  EXPECT_FALSE(def.CallDelta(23));
  EXPECT_FALSE(def.CallCalc(0));
  SetLogSinkForTesting({});
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace

}  // namespace eq_def_test
