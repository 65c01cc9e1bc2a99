#include "equipment/playback/eq_lfo_osc.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace eq_lfo_osc_test {
namespace {

constexpr double kPi = std::numbers::pi;
// Starts just before the 32-bit tick wraps, so the timed cases cross it.
constexpr uint32_t kStart = 0xFFFFFFFFu - 300u;

// An oscillator standing at `degrees`, with the given shape, not moving.
CEqLfoOsc Standing(uint16_t form, float depth, float symmetry, float degrees) {
  CEqLfoOsc osc;
  osc.SetForm(form);
  osc.SetDepth(depth);
  osc.SetSymmetry(symmetry);
  osc.SetPhase(degrees);
  return osc;
}

double AngleBetween(double a, double b) {
  const double d = std::remainder(a - b, 2.0 * kPi);
  return std::fabs(d);
}

TEST(EqLfoOsc, WavesFollowTheirFormDepthAndSymmetry) {
  const struct {
    const char* name;
    uint16_t form;
    float depth, symmetry, degrees;
    int32_t value;
  } kCases[] = {
      {"sine crest", 0, 100, 50, 90, 16384},
      {"sine trough", 0, 100, 50, 270, -16384},
      {"sine at half depth", 0, 50, 50, 30, 4096},
      {"symmetry 25: the crest at an eighth of the period", 0, 100, 25, 45, 16384},
      {"symmetry 25: the second half-wave is stretched", 0, 100, 25, 225, -16384},
      {"square first half", 2, 100, 50, 10, 16384},
      {"square second half", 2, 100, 50, 190, -16384},
      {"square at 37 percent", 2, 37, 50, 190, -6062},
      {"triangle at the start", 1, 100, 50, 0, -16384},
      {"triangle crest", 1, 100, 50, 180, 16384},
      {"triangle a quarter up", 1, 100, 50, 90, 0},
      {"no such form", 3, 100, 50, 90, 0},
      {"depth 0 sine", 0, 0, 50, 90, 0},
      {"depth 0 square", 2, 0, 50, 10, 0},
      {"depth 0 triangle", 1, 0, 50, 180, 0},
  };
  for (const auto& c : kCases) {
    const CEqLfoOsc osc = Standing(c.form, c.depth, c.symmetry, c.degrees);
    EXPECT_NEAR(osc.Value(), c.value, c.form == 2 ? 0 : 1) << c.name;
  }
  // Symmetry 50 is the plain sine everywhere.
  for (int degrees = 0; degrees < 360; degrees += 7) {
    const CEqLfoOsc osc = Standing(0, 100, 50, static_cast<float>(degrees));
    EXPECT_NEAR(osc.Value(), std::trunc(std::sin(degrees * kPi / 180.0) * 16384.0), 1) << degrees;
  }
}

TEST(EqLfoOsc, PhaseKeepsOneTurnAndReadsInWholeDegrees) {
  const struct {
    float set;
    int32_t degrees;
  } kCases[] = {{45.9f, 45}, {359.9f, 359}, {-90.5f, 269}, {720.5f, 0}, {0.0f, 0}};
  for (const auto& c : kCases) EXPECT_EQ(Standing(0, 100, 50, c.set).PhaseDegrees(), c.degrees) << c.set;

  // A second at 1 Hz comes back to where it began, tick by tick.
  CEqLfoOsc osc = Standing(0, 100, 50, 40);
  osc.SetFrequency(1.0f);
  ASSERT_TRUE(osc.Running());
  const double begin = osc.Phase();
  osc.Tick(kStart);
  for (uint32_t t = 23; t <= 1000; t += 23) EXPECT_EQ(osc.Tick(kStart + t), 23u);
  osc.Tick(kStart + 1000);
  EXPECT_NEAR(AngleBetween(osc.Phase(), begin), 0.0, 1e-4);
  EXPECT_GE(osc.Phase(), 0.0);
  EXPECT_LT(osc.Phase(), 2.0 * kPi);
}

TEST(EqLfoOsc, AGlideStaysInRangeAndEndsOnTheTargetPhase) {
  // A triangle at 10 Hz glides to 1 Hz over a second, after half a second's
  // delay, to a new phase; the old rate goes on during the delay.
  CEqLfoOsc osc;
  osc.Start(CEqLfoValue{0.0f, 0.0f, 10.0f, 0, 100, 50, 1}, kStart);
  osc.Tick(kStart);
  ASSERT_TRUE(osc.Running());
  ASSERT_FALSE(osc.Blending());

  const uint32_t begin = kStart + 100;
  osc.Tick(begin);
  osc.Start(CEqLfoValue{0.5f, 1.0f, 1.0f, 123, 80, 50, 1}, begin);
  double last = osc.Phase();
  for (uint32_t t = 1; t < 1500; ++t) {
    osc.Tick(begin + t);
    EXPECT_EQ(osc.Waiting(), t < 500) << t;
    EXPECT_LE(std::abs(osc.Value()), 16384) << t;
    EXPECT_GE(osc.Phase(), 0.0) << t;
    EXPECT_LT(osc.Phase(), 2.0 * kPi) << t;
    // No jump: at most the 10 Hz step of one millisecond, with room for the
    // bend of the ramp.
    EXPECT_LT(AngleBetween(osc.Phase(), last), 0.2) << t;
    last = osc.Phase();
  }
  osc.Tick(begin + 1500);
  EXPECT_FALSE(osc.Blending());
  EXPECT_NEAR(osc.Phase(), 123.0 * kPi / 180.0, 1e-9);
  EXPECT_LT(AngleBetween(osc.Phase(), last), 0.2);
  // From here the new rate alone: a quarter second is a quarter turn.
  osc.Tick(begin + 1750);
  EXPECT_NEAR(AngleBetween(osc.Phase(), (123.0 + 90.0) * kPi / 180.0), 0.0, 1e-3);
}

TEST(EqLfoOsc, AnEndBetweenTicksKeepsTheTimePastIt) {
  CEqLfoOsc osc;
  osc.Start(CEqLfoValue{0.0f, 0.2f, 1.0f, 90, 100, 50, 0}, kStart);
  osc.Tick(kStart + 150);
  osc.Tick(kStart + 450);  // 250 ms past the end: a quarter turn on from the target
  EXPECT_FALSE(osc.Blending());
  EXPECT_NEAR(osc.Phase(), kPi, 1e-3);
}

TEST(EqLfoOsc, SilenceBeforeAndAfterTakesTheNewValuesAtOnce) {
  CEqLfoOsc osc;
  osc.Start(CEqLfoValue{1.0f, 2.0f, 2.0f, 80, 0, 50, 2}, kStart);
  EXPECT_FALSE(osc.Running());
  EXPECT_NEAR(osc.Phase(), 80.0 * kPi / 180.0, 1e-9);
  EXPECT_EQ(osc.Value(), 0);
  // Turned up later it swings at once at the record's rate and form.
  osc.SetDepth(100);
  EXPECT_EQ(osc.Value(), 16384);
  osc.Tick(kStart + 125);  // a quarter turn at 2 Hz
  EXPECT_NEAR(osc.Phase(), 170.0 * kPi / 180.0, 1e-5);
  EXPECT_EQ(osc.Value(), 16384);
  osc.Tick(kStart + 250);
  EXPECT_NEAR(osc.Phase(), 260.0 * kPi / 180.0, 1e-5);
  EXPECT_EQ(osc.Value(), -16384);
}

TEST(EqLfoOsc, RateAndDepthSettersDecideWhetherItRuns) {
  const struct {
    const char* name;
    float hertz, percent;
    bool depth_last;
    bool running;
  } kCases[] = {
      {"both zero, rate set last", 0, 0, false, false},
      {"both zero, depth set last", 0, 0, true, false},
      {"depth only, rate set last", 0, 30, false, true},
      {"rate only, depth set last", 2, 0, true, true},
      {"both, rate set last", 2, 30, false, true},
  };
  for (const auto& c : kCases) {
    CEqLfoOsc osc;
    osc.Start(CEqLfoValue{0.0f, 1.0f, 3.0f, 0, 50, 50, 0}, kStart);
    osc.Tick(kStart + 500);  // mid-transition
    if (c.depth_last) {
      osc.SetFrequency(c.hertz);
      osc.SetDepth(c.percent);
    } else {
      osc.SetDepth(c.percent);
      osc.SetFrequency(c.hertz);
    }
    EXPECT_EQ(osc.Running(), c.running) << c.name;
    if (!c.running) {
      EXPECT_FALSE(osc.Blending()) << c.name;
      const double phase = osc.Phase();
      osc.Tick(kStart + 900);
      EXPECT_EQ(osc.Phase(), phase) << c.name;
    }
  }
}

TEST(EqLfoOsc, TheDelayCountsAcrossTheTickWrap) {
  CEqLfoOsc osc;
  const uint32_t now = 0xFFFFFFFFu - 100u;
  osc.Start(CEqLfoValue{1.0f, 0.5f, 1.0f, 0, 100, 50, 0}, now);
  osc.Tick(now + 999);  // past the wrap, still before the start
  EXPECT_TRUE(osc.Waiting());
  osc.Tick(now + 1000);
  EXPECT_FALSE(osc.Waiting());
  EXPECT_TRUE(osc.Blending());
  osc.Tick(now + 1499);
  EXPECT_TRUE(osc.Blending());
  osc.Tick(now + 1500);
  EXPECT_FALSE(osc.Blending());
}

}  // namespace
}  // namespace eq_lfo_osc_test
