// The Lissajous dialog as the user meets it: a preset button sets the axis
// and ratio and is heard at once, the period follows the frequency, the
// axis buttons swap the base axis, OK writes both records of every
// instrument as one undo step, Cancel leaves them as they were.
#include "equipment/motion/eq_lissajous_dlg.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace eq_lissajous_dlg_test
