#include "ui/numeric/num_vol_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/num_field_support.h"
#include "ui/numeric/num_text.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_vol_model_test {

namespace {

using num_field_support::TextField;

struct Gesture {
  const char* what;
  uint32_t precision;
  float min;
  float max;
  float step;
  float start;
  std::function<void(TextField&)> act;
  const char* shown;
};

TEST(NumVolModel, KeysControllerDragTypingAndClampingGiveTheExpectedText) {
  const CLPoint click = TextField::OverChar(0);
  const Gesture kCases[] = {
      {"Control-Up steps a tenth of the range", 0, 0, 100, 1, 50,
       [](TextField& f) { EXPECT_EQ(f.KeyStepFor(LKeyNavigation::kUp, true, false), 1); }, "60"},
      {"Control-Shift-Up steps by step", 0, 0, 100, 1, 50,
       [](TextField& f) { EXPECT_EQ(f.KeyStepFor(LKeyNavigation::kUp, true, true), 1); }, "51"},
      {"Control-Down at the minimum is consumed", 0, 0, 100, 1, 0,
       [](TextField& f) { EXPECT_EQ(f.KeyStepFor(LKeyNavigation::kDown, true, false), 2); }, "0"},
      {"an arrow without Control is not a step", 0, 0, 100, 1, 50,
       [](TextField& f) { EXPECT_EQ(f.KeyStepFor(LKeyNavigation::kUp, false, false), 0); }, "50"},
      {"controller step 20 over 0..1000 is scaled to 20 steps", 0, 0, 1000, 1, 0,
       [](TextField& f) { EXPECT_TRUE(f.ControllerStep(20)); }, "20"},
      {"controller step 5 is taken as it is", 0, 0, 1000, 1, 0,
       [](TextField& f) { EXPECT_TRUE(f.ControllerStep(5)); }, "5"},
      {"controller step -20 over 0..100 (k = 1) moves 2", 0, 0, 100, 1, 50,
       [](TextField& f) { EXPECT_TRUE(f.ControllerStep(-20)); }, "48"},
      {"a 3 pixel drag after a click is still the click", 0, 0, 100, 1, 50,
       [click](TextField& f) {
         f.BeginGesture(click);
         EXPECT_EQ(f.Drag({click.x + 3, click.y}), CNumVolModel::DragOutcome::kInDeadZone);
         EXPECT_FALSE(f.Moved());
       },
       "50"},
      {"an 8 pixel drag moves 8 x 2 steps", 0, 0, 100, 1, 50,
       [click](TextField& f) {
         f.BeginGesture(click);
         EXPECT_EQ(f.Drag({click.x + 8, click.y}), CNumVolModel::DragOutcome::kChanged);
         EXPECT_TRUE(f.Moved());
         EXPECT_EQ(f.Direction(), 0);
       },
       "66"},
      {"an upward drag counts positive, the larger axis wins", 0, 0, 100, 1, 50,
       [click](TextField& f) {
         f.BeginGesture(click);
         f.Drag({click.x + 2, click.y - 6});  // 6 up: 6 x 2
       },
       "62"},
      {"once dragging, a 1 pixel move steps once", 0, 0, 100, 1, 50,
       [click](TextField& f) {
         f.BeginGesture(click);
         f.Drag({click.x - 5, click.y});  // -5 x 2
         f.Drag({click.x - 6, click.y});  // -1
       },
       "39"},
      {"-1.2.3 typed into a decimal field is cut to -1.2", 1, -10, 10, 1, 0,
       [](TextField& f) { f.SetNumText(CutToNumber("-1.2.3", f.TakesDecimals())); }, "-1.2"},
      {"1-2 is cut to 1", 0, -10, 10, 1, 0,
       [](TextField& f) { f.SetNumText(CutToNumber("1-2", f.TakesDecimals())); }, "1"},
      {"150 above max 100 shows 100", 0, 0, 100, 1, 0, [](TextField& f) { f.SetValue(150); },
       "100"},
      {"150 above max 100 shows 100.00 with two decimals", 2, 0, 100, 1, 0,
       [](TextField& f) { f.SetValue(150); }, "100.00"},
      {"a range whose max lies below its min keeps min", 0, 10, 5, 1, 0,
       [](TextField& f) { f.SetValue(7); }, "10"},
  };
  for (const Gesture& c : kCases) {
    SCOPED_TRACE(c.what);
    TextField field(c.precision);
    field.SetRange(c.min, c.max, c.step);
    field.SetValueRaw(c.start);
    c.act(field);
    EXPECT_EQ(field.Shown(), c.shown);
  }
}

TEST(NumVolModel, WheelUnitIsThePlaceValueOfTheDigitUnderThePointer) {
  TextField field(2);
  field.SetRange(-1000, 1000, 0.01f);
  field.SetValue(12.34f);
  ASSERT_EQ(field.Shown(), "12.34");
  const double kExpected[] = {10, 1, 1, 0.1, 0.01};  // the point counts as the units
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(field.WheelUnit(TextField::OverChar(i)), kExpected[i]) << "character " << i;
  }
  // One tick up over the tens.
  EXPECT_TRUE(field.WheelBy(1, TextField::OverChar(0)));
  EXPECT_EQ(field.Shown(), "22.34");
  EXPECT_TRUE(field.WheelBy(-1, TextField::OverChar(4)));
  EXPECT_EQ(field.Shown(), "22.33");
  EXPECT_FALSE(field.WheelBy(0, TextField::OverChar(4)));
}

TEST(NumVolModel, PointerOutsideTheTextStandsOnTheFirstOrLastDigit) {
  TextField field(2);
  field.SetRange(-1000, 1000, 0.01f);
  field.SetValue(12.34f);
  // Far into the left margin (and left of the frame): the first digit, not a
  // power of ten above it.
  EXPECT_DOUBLE_EQ(field.WheelUnit({TextField::kFrame.left, 10}), 10);
  EXPECT_DOUBLE_EQ(field.WheelUnit({-500, 10}), 10);
  EXPECT_DOUBLE_EQ(field.WheelUnit({TextField::kFrame.right + 500, 10}), 0.01);
  // A leading sign counts as the first digit.
  field.SetValue(-5);
  ASSERT_EQ(field.Shown(), "-5.00");
  EXPECT_DOUBLE_EQ(field.WheelUnit({-500, 10}), 1);
  EXPECT_DOUBLE_EQ(field.WheelUnit(TextField::OverChar(0)), 1);
  // No text, or no width: no unit, and the wheel changes nothing.
  field.SetNumText("");
  EXPECT_DOUBLE_EQ(field.WheelUnit(TextField::OverChar(0)), 0);
}

TEST(NumVolModel, ZeroOrBrokenStepsNeitherCrashNorMove) {
  TextField field;
  field.SetRange(0, 1000, 0);
  field.SetValue(50);
  // Step 0: the controller scale falls back to k = 1, and no step moves.
  EXPECT_EQ(field.ScaledControllerSteps(20), 2);
  EXPECT_FALSE(field.ControllerStep(20));
  EXPECT_FALSE(field.StepBy(7));
  EXPECT_EQ(field.Shown(), "50");
  // Control-Up still steps a tenth of the range; with Shift it steps 0.
  EXPECT_EQ(field.KeyStepFor(LKeyNavigation::kUp, true, false), 1);
  EXPECT_EQ(field.Shown(), "150");
  EXPECT_EQ(field.KeyStepFor(LKeyNavigation::kUp, true, true), 2);
  // A negative step, a step or range that is not a finite number: k = 1.
  field.SetRange(0, 1000, -1);
  EXPECT_EQ(field.ScaledControllerSteps(20), 2);
  field.SetRange(0, 1000, NAN);
  EXPECT_EQ(field.ScaledControllerSteps(20), 2);
  field.SetRange(-INFINITY, INFINITY, 1);
  EXPECT_EQ(field.ScaledControllerSteps(20), 2);
  // A quotient past any integer saturates instead of overflowing.
  field.SetRange(0, FLT_MAX, 1e-3f);
  EXPECT_TRUE(field.ControllerStep(20));
  EXPECT_GT(field.GetValue(), 1e11f);
  // An empty range: Control-Up has nothing to step by.
  field.SetRange(5, 5, 0);
  EXPECT_EQ(field.KeyStepFor(LKeyNavigation::kUp, true, false), 2);
}

TEST(NumVolModel, ClickStepsTowardsTheHalfItHitUntilALimit) {
  TextField field;
  field.SetRange(0, 2, 1);
  field.SetValue(1);
  field.BeginGesture({TextField::kFrame.left + 60, 10});  // centre is 60: right half
  EXPECT_EQ(field.Direction(), 1);
  EXPECT_TRUE(field.StepInDirection());
  EXPECT_TRUE(field.Moved());
  EXPECT_EQ(field.Shown(), "2");
  EXPECT_FALSE(field.StepInDirection());  // the repeat stops at the limit
  field.BeginGesture({TextField::kFrame.left + 49, 10});
  EXPECT_EQ(field.Direction(), -1);
  EXPECT_FALSE(field.Moved());
}

TEST(NumVolModel, ChangingStepEndsThePendingEntry) {
  TextField field;
  field.SetValue(50);
  field.pending = true;
  EXPECT_FALSE(field.StepBy(0));
  EXPECT_TRUE(field.pending);
  EXPECT_TRUE(field.StepBy(1));
  EXPECT_FALSE(field.pending);
}

TEST(NumVolModel, NewPrecisionReshowsTheValueClamped) {
  TextField field;
  field.SetRange(0, 10, 1);
  field.SetNumText("12");
  field.SetStyle(1);
  EXPECT_TRUE(field.TakesDecimals());
  EXPECT_EQ(field.Shown(), "10.0");
  field.SetNumText("3.25");
  field.SetStyle(1);  // the same precision changes nothing
  EXPECT_EQ(field.Shown(), "3.25");
  field.SetStyle(0);
  EXPECT_EQ(field.Shown(), "3");
  EXPECT_FALSE(field.TakesDecimals());
}

}  // namespace

}  // namespace num_vol_model_test
