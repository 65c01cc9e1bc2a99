// The Lissajous and chase editors over a real effect runner: what they load
// from the reference instrument's records, what they drive live, the
// records OK writes (one undo step; phase steps walk round the circle with
// a floor modulo) and that Cancel leaves the records alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/motion/chase_motion.h"
#include "equipment/motion/lissajous_motion.h"
#include "equipment/motion/motion_phase.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/manual_host.h"
#include "tests/support/rec_support.h"
#include "tests/equipment/motion/motion_rig.h"

namespace motion_editors_test {
namespace {

using motion_rig::kPan;
using motion_rig::kTilt;
using motion_rig::Rig;

// Whole degrees read back from the oscillators' radians may lose one.
testing::AssertionResult Near(int32_t actual, int32_t expected) {
  // Wrapping puts the difference into 0..359, where one degree short shows as 359: actual 359
  // against expected 0 gives 359, and actual 0 against expected 359 gives 1. Both pass.
  const int32_t apart = WrapDegrees(actual - expected);
  if (apart <= 1 || apart >= 359) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is not within a degree of " << expected;
}

TEST(MotionPhase, WrapsWithAFloorModulo) {
  struct Case {
    int64_t degrees;
    int32_t wrapped;
    int32_t signed_degrees;
  };
  // Each row holds the input, its value in 0..359 and its value in -179..180. The half circle
  // belongs to the positive side, so -180 becomes 180 and 181 becomes -179. -721 plus three turns
  // is 359, or -1 signed.
  const Case cases[] = {{0, 0, 0},       {359, 359, -1}, {360, 0, 0},    {-45, 315, -45},
                        {180, 180, 180}, {181, 181, -179}, {-180, 180, 180}, {-721, 359, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(WrapDegrees(c.degrees), c.wrapped) << c.degrees;
    EXPECT_EQ(SignedDegrees(c.degrees), c.signed_degrees) << c.degrees;
  }
  EXPECT_EQ(MotionPeriodText(0.5), "2.00s");
  EXPECT_EQ(MotionPeriodText(3.0), "0.33s");
  // A frequency of zero has no period, so the text is empty.
  EXPECT_EQ(MotionPeriodText(0.0), "");
}

TEST(LissajousMotion, PresetDrivesTiltAtTwiceThePanRateNinetyDegreesAhead) {
  Rig rig;
  CEqLissajousMotion motion(rig.host, rig.runner, rig.set, 0, kPan, kTilt, {0, 1});
  motion.Fields().frequency = 0.5;
  motion.Fields().start_phase = 20;
  motion.Fields().pan_depth = 30;
  // The fields are filled in first, since applying the preset also drives the oscillators with
  // them.
  motion.ApplyPreset(EqLissajousPreset::kP1T2);
  EXPECT_EQ(motion.PeriodText(), "2.00s");
  // A turn of no duration brings the oscillators up to date without moving time on, which gives
  // the starting phases for the quarter second below.
  rig.Turn(0);
  const std::vector<int32_t> pan = rig.LivePhases(kPan);
  const std::vector<int32_t> tilt = rig.LivePhases(kTilt);
  for (size_t u = 0; u < 2; ++u) EXPECT_TRUE(Near(tilt[u], pan[u] + 90)) << u;
  // A quarter second later pan has moved 45 degrees and tilt 90.
  rig.Turn(250);
  EXPECT_TRUE(Near(rig.runner.OscPhase(0, kPan), pan[0] + 45));
  EXPECT_TRUE(Near(rig.runner.OscPhase(0, kTilt), tilt[0] + 90));

  motion.Write(&rig.undo, "Lissajous");
  const CEqLfoValue pan_record = rig.Stored(1, kPan);
  const CEqLfoValue tilt_record = rig.Stored(1, kTilt);
  EXPECT_FLOAT_EQ(pan_record.frequency, 0.5f);
  EXPECT_FLOAT_EQ(tilt_record.frequency, 1.0f);
  // Wrapped because the tilt phase may have passed 360 and be stored as the smaller number.
  EXPECT_EQ(WrapDegrees(tilt_record.phase - pan_record.phase), 90);
  EXPECT_EQ(pan_record.depth, 30);
  EXPECT_EQ(tilt_record.symmetry, 50);
}

TEST(LissajousMotion, OkWritesPhaseStepsRoundTheCircleAsOneUndoStep) {
  struct Case {
    const char* what;
    int32_t start, step, diff;
    std::vector<uint16_t> base, other;
  };
  // Each instrument's base phase is start plus its position times step, and the other axis adds
  // the difference. From 350 with step 45 the second base phase is 395, stored as 35, and with a
  // difference of 90 its partner is 125. From 10 with step -45 the second is -35, stored as 325.
  const Case cases[] = {
      {"step 45 from 350", 350, 45, 90, {350, 35, 80, 125}, {80, 125, 170, 215}},
      {"a negative step walks backwards", 10, -45, 0, {10, 325, 280, 235}, {10, 325, 280, 235}},
      {"a difference of -90 is 270", 0, 0, -90, {0, 0, 0, 0}, {270, 270, 270, 270}},
  };
  for (const Case& c : cases) {
    Rig rig;
    for (size_t u = 0; u < 4; ++u) rig.Record(u, kTilt, {0, 1, 0, 0, 0, 50, 2});  // a square tilt
    const std::vector<uint16_t> before = rig.StoredPhases(kPan);
    CEqLissajousMotion motion(rig.host, rig.runner, rig.set, 0, kPan, kTilt, {0, 1, 2, 3});
    // Set by hand because loading picks the base axis from the frequencies, and the tilt records
    // above have frequency 0. The base column of the cases is meant for pan.
    motion.Fields().pan_base = true;
    motion.Fields().start_phase = c.start;
    motion.Fields().phase_step = c.step;
    motion.Fields().phase_diff = c.diff;
    motion.Write(&rig.undo, "Lissajous");
    EXPECT_EQ(rig.StoredPhases(kPan), c.base) << c.what;
    EXPECT_EQ(rig.StoredPhases(kTilt), c.other) << c.what;
    EXPECT_EQ(rig.Stored(2, kTilt).form, 2) << "the form is kept without a preset";
    EXPECT_EQ(rig.undo.buffer.UndoCount(), 1u) << c.what;
    // A single replay backwards has to bring back the pan phases of all four instruments, which
    // shows that they were written as one step.
    ASSERT_TRUE(rig.undo.buffer.Replay(false));
    EXPECT_EQ(rig.StoredPhases(kPan), before) << c.what;
  }
}

TEST(LissajousMotion, LoadsTheSlowerAxisAsTheBase) {
  Rig rig;
  rig.Record(0, kPan, {0.5f, 2.0f, 2.0f, 300, 20, 50, 0});
  rig.Record(0, kTilt, {0.0f, 1.0f, 1.0f, 10, 70, 50, 0});
  // Instrument 2 is the second one selected, though not the next by index, so the phase step must
  // come from this record and not from instrument 1.
  rig.Record(2, kTilt, {0.0f, 1.0f, 1.0f, 350, 70, 50, 0});
  const CEqLissajousMotion motion(rig.host, rig.runner, rig.set, 0, kPan, kTilt, {0, 2});
  const SEqLissajousFields& fields = motion.Fields();
  // Tilt runs at 1 Hz and pan at 2 Hz, so tilt becomes the base and the ratio is 2 / 1.
  EXPECT_FALSE(fields.pan_base);
  EXPECT_DOUBLE_EQ(fields.frequency, 1.0);
  EXPECT_DOUBLE_EQ(fields.ratio, 2.0);
  EXPECT_EQ(fields.phase_diff, -70) << "300 - 10, into -179..180";
  EXPECT_EQ(fields.start_phase, 10);
  // 350 - 10 is 340, which is -20 once brought into -179..180.
  EXPECT_EQ(fields.phase_step, -20) << "the second selected instrument's base phase";
  EXPECT_EQ(fields.pan_depth, 20);
  // The record holds 70, which loading limits to 50.
  EXPECT_EQ(fields.tilt_depth, 50) << "the field's range";
  EXPECT_DOUBLE_EQ(fields.transition, 1.0);
}

TEST(ChaseMotion, OneInstrumentTakesItsStepFromTheNextAndKeepsItsPhase) {
  Rig rig;
  rig.Record(1, kPan, {0, 1, 2.0f, 100, 40, 30, 1});
  rig.Record(2, kPan, {0, 1, 2.0f, 10, 40, 30, 1});
  CEqChaseMotion motion(rig.host, rig.runner, rig.set, 0, kPan, {1});
  // With a single instrument selected, the step is read against the following one: 10 - 100 = -90.
  EXPECT_EQ(motion.Fields().phase_step, -90);
  EXPECT_EQ(motion.Fields().form, 1);
  EXPECT_EQ(motion.Fields().depth, 40);
  rig.Turn(0);
  const std::vector<int32_t> before = rig.LivePhases(kPan);
  motion.Fields().phase_step = 45;
  motion.OnFieldChanged(CEqChaseMotion::Field::kPhaseStep);
  // The only selected instrument is at position 0, where the step adds nothing. No time passes
  // between the two readings, so they can be compared exactly.
  EXPECT_EQ(rig.LivePhases(kPan), before);
}

TEST(ChaseMotion, LivePhasesFollowTheFirstAndOkWritesFromTheStart) {
  Rig rig;
  // The order of the selection sets the order of the chase: instrument 3 leads, then 0, then 1.
  CEqChaseMotion motion(rig.host, rig.runner, rig.set, 0, kTilt, {3, 0, 1});
  motion.Fields().depth = 60;
  motion.Fields().phase_step = -45;
  motion.Fields().start_phase = 10;
  motion.ApplyAll();
  // Live phases are measured from where the leader's oscillator is now, not from the start phase
  // of 10, which counts when the records are written.
  const int32_t first = rig.runner.OscPhase(3, kTilt);
  EXPECT_TRUE(Near(rig.runner.OscPhase(0, kTilt), first - 45));
  EXPECT_TRUE(Near(rig.runner.OscPhase(1, kTilt), first - 90));
  motion.Write(&rig.undo, "Chase");
  // Listed by instrument index: 3 gets the start 10, 0 gets 10 - 45 = -35 as 325, and 1 gets 10 -
  // 90 = -80 as 280. Instrument 2 is not selected and stays at 0.
  EXPECT_EQ(rig.StoredPhases(kTilt), (std::vector<uint16_t>{325, 280, 0, 10}));
  EXPECT_EQ(rig.Stored(0, kTilt).depth, 60);
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 1u);
}

TEST(MotionEditors, CancelLeavesTheRecordsAsTheyWere) {
  Rig rig;
  rig.Record(0, kPan, {0, 1, 1.0f, 30, 20, 50, 0});
  const CEqLfoValue pan = rig.Stored(0, kPan);
  const CEqLfoValue tilt = rig.Stored(0, kTilt);
  CEqLissajousMotion lissajous(rig.host, rig.runner, rig.set, 0, kPan, kTilt, {0, 1});
  lissajous.ApplyPreset(EqLissajousPreset::kP2T1);
  lissajous.Fields().frequency = 2.5;
  lissajous.OnFieldChanged(CEqLissajousMotion::Field::kFrequency);
  lissajous.Cancel();
  // Created after the first editor has been cancelled, so the chase loads the same pan record the
  // test began with.
  CEqChaseMotion chase(rig.host, rig.runner, rig.set, 0, kPan, {0, 1});
  chase.Fields().depth = 90;
  chase.ApplyAll();
  chase.Cancel();
  // Whole records are compared, so a change to any of their compared values would show, not just
  // one to the fields edited above.
  EXPECT_EQ(rig.Stored(0, kPan), pan);
  EXPECT_EQ(rig.Stored(0, kTilt), tilt);
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 0u);
}

}  // namespace
}  // namespace motion_editors_test
