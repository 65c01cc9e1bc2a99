// The Lissajous dialog as the user meets it: a preset button sets the axis
// and ratio and is heard at once, the period follows the frequency, the
// axis buttons swap the base axis, OK writes both records of every
// instrument as one undo step, Cancel leaves them as they were. Each preset
// entry's picture draws the figure its preset makes.
#include "equipment/motion/eq_lissajous_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "equipment/motion/motion_phase.h"
#include "tests/equipment/motion/motion_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

namespace eq_lissajous_dlg_test {
namespace {

using motion_rig::kPan;
using motion_rig::kTilt;
using motion_rig::Rig;
using Root = modal_support::ModalRoot<CEqLissajousDlg>;
using Dlg = CEqLissajousDlg;

class EqLissajousDlg : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  static void Fix(Dlg& dialog, Dlg::FieldIndex index, float value) {
    dialog.Field(index).SetValue(value);
    LMessage(CNumVol_Fix, &dialog.Field(index), &dialog).Send();
  }
  bool Run() {
    return RunEqLissajousDialog(&root, nullptr, rig.host, rig.runner, rig.set, 0, kPan, kTilt, {2, 3}, &rig.undo,
                                "Lissajous");
  }

  Rig rig;
  Root root;
};

TEST_F(EqLissajousDlg, APresetAtHalfAHertzWritesTiltTwiceAsFastNinetyDegreesAhead) {
  root.on_step = [&](Dlg& dialog, int) {
    Fix(dialog, Dlg::kFrequency, 0.5f);
    EXPECT_EQ(dialog.PeriodText().Text(), "2.00s");
    Fix(dialog, Dlg::kStartPhase, 350.0f);
    Fix(dialog, Dlg::kPhaseStep, 45.0f);
    LMessage(LStdCtl_Selected, &dialog.PresetButton(EqLissajousPreset::kP1T2), &dialog).Send();
    EXPECT_FLOAT_EQ(dialog.Field(Dlg::kRatio).GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(dialog.Field(Dlg::kPhaseDiff).GetValue(), 90.0f);
    EXPECT_EQ(dialog.PanBaseButton().SelectedIndex(), 0u);
    const int32_t pan = rig.runner.OscPhase(3, kPan);
    EXPECT_LE(WrapDegrees(rig.runner.OscPhase(3, kTilt) - (pan + 90) + 1), 2) << "heard at once";
    Root::Ok(dialog);
  };
  EXPECT_TRUE(Run());
  EXPECT_FLOAT_EQ(rig.Stored(2, kPan).frequency, 0.5f);
  EXPECT_FLOAT_EQ(rig.Stored(2, kTilt).frequency, 1.0f);
  EXPECT_EQ(rig.StoredPhases(kPan), (std::vector<uint16_t>{0, 0, 350, 35}));
  EXPECT_EQ(rig.StoredPhases(kTilt), (std::vector<uint16_t>{0, 0, 80, 125}));
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 1u);
}

TEST_F(EqLissajousDlg, TheAxisButtonsSwapTheBaseAndCancelKeepsTheRecords) {
  root.on_step = [&](Dlg& dialog, int) {
    Fix(dialog, Dlg::kFrequency, 1.0f);
    Fix(dialog, Dlg::kRatio, 3.0f);
    dialog.PanBaseButton().SelectIndex(1);  // the tilt button
    LMessage(LStdCheck_Change, &dialog.TiltBaseButton(), &dialog).Send();
    rig.Turn(0);
    const int32_t pan = rig.runner.OscPhase(2, kPan);
    const int32_t tilt = rig.runner.OscPhase(2, kTilt);
    rig.Turn(100);  // tilt at 1 Hz moves 36 degrees, pan at 3 Hz 108
    EXPECT_LE(WrapDegrees(rig.runner.OscPhase(2, kTilt) - (tilt + 36) + 1), 2);
    EXPECT_LE(WrapDegrees(rig.runner.OscPhase(2, kPan) - (pan + 108) + 1), 2);
    Root::Cancel(dialog);
  };
  EXPECT_FALSE(Run());
  EXPECT_EQ(rig.Stored(2, kPan), CEqLfoValue{});
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 0u);
}

TEST_F(EqLissajousDlg, EachPresetEntrysButtonAppliesItsOwnPreset) {
  const struct {
    EqLissajousPreset preset;
    uint32_t axis_button;
    float ratio;
  } kCases[] = {{EqLissajousPreset::kP1T1, 0, 1.0f}, {EqLissajousPreset::kP1T2, 0, 2.0f},
                {EqLissajousPreset::kP2T1, 1, 2.0f}};
  for (const auto& expected : kCases) {
    root.on_step = [&](Dlg& dialog, int) {
      Fix(dialog, Dlg::kRatio, 3.0f);
      CEqLissajousPresetFrame& entry = dialog.PresetEntry(expected.preset);
      EXPECT_EQ(entry.Preset(), expected.preset);
      // As the button sends it: to its parent, the entry.
      LMessage(LStdCtl_Selected, &entry.Button(), &entry).Send();
      EXPECT_EQ(dialog.PanBaseButton().SelectedIndex(), expected.axis_button);
      EXPECT_FLOAT_EQ(dialog.Field(Dlg::kRatio).GetValue(), expected.ratio);
      Root::Cancel(dialog);
    };
    EXPECT_FALSE(Run());
  }
}

// Turning points of one coordinate around the closed figure: a sine run
// r times around has 2r of them.
int TurningPoints(const CLissajousFigure& figure, bool vertical) {
  int turns = 0;
  int last_direction = 0;
  for (int32_t i = 0; i <= 2 * CLissajousFigure::kSteps; ++i) {
    const CLPoint a = figure.PointAt(i % CLissajousFigure::kSteps);
    const CLPoint b = figure.PointAt((i + 1) % CLissajousFigure::kSteps);
    const int32_t delta = vertical ? b.y - a.y : b.x - a.x;
    const int direction = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    if (direction == 0) continue;
    if (last_direction != 0 && direction != last_direction && i >= CLissajousFigure::kSteps) ++turns;
    last_direction = direction;
  }
  return turns;
}

TEST(LissajousFigure, ThePicturesShowTheRatiosOfTheirPresets) {
  layout_support::UseAppResources();
  LHandler owner;
  const struct {
    EqLissajousPreset preset;
    int pan_turns, tilt_turns;
  } kCases[] = {{EqLissajousPreset::kP1T1, 2, 2}, {EqLissajousPreset::kP1T2, 2, 4}, {EqLissajousPreset::kP2T1, 4, 2}};
  for (const auto& expected : kCases) {
    CEqLissajousPresetFrame entry(&owner, nullptr, expected.preset);
    CLissajousFigure& figure = entry.Figure();
    figure.SetFrame({10, 20, 10 + 63, 20 + 63});
    EXPECT_EQ(TurningPoints(figure, false), expected.pan_turns) << EqLissajousPresetLayout(expected.preset);
    EXPECT_EQ(TurningPoints(figure, true), expected.tilt_turns) << EqLissajousPresetLayout(expected.preset);
    // The figure fills the pane less its 3-pixel inset and no more.
    int32_t left = 1000, right = -1000, top = 1000, bottom = -1000;
    for (int32_t i = 0; i < CLissajousFigure::kSteps; ++i) {
      const CLPoint point = figure.PointAt(i);
      left = std::min(left, point.x), right = std::max(right, point.x);
      top = std::min(top, point.y), bottom = std::max(bottom, point.y);
    }
    EXPECT_EQ(CLRect(left, top, right + 1, bottom + 1), CLRect(13, 23, 70, 80));
  }
  // Pan 1 : Tilt 1 with tilt 90 degrees ahead is a circle.
  CEqLissajousPresetFrame circle(&owner, nullptr, EqLissajousPreset::kP1T1);
  circle.Figure().SetFrame({0, 0, 63, 63});
  for (int32_t i = 0; i < CLissajousFigure::kSteps; i += 7) {
    const CLPoint point = circle.Figure().PointAt(i);
    EXPECT_NEAR(std::hypot(point.x - 31.0, point.y - 31.0), 28.0, 0.75) << "point " << i;
  }
}

}  // namespace
}  // namespace eq_lissajous_dlg_test
