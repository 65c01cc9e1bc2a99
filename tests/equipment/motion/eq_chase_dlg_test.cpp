// The chase dialog as the user meets it: the fields loaded from the
// reference record, the period text following the frequency, fixed fields
// driving the oscillators at once, OK writing the records as one undo step
// and Cancel leaving them as they were.
#include "equipment/motion/eq_chase_dlg.h"

#include <gtest/gtest.h>

#include "equipment/motion/motion_phase.h"
#include "tests/equipment/motion/motion_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

namespace eq_chase_dlg_test {
namespace {

using motion_rig::kPan;
using motion_rig::Rig;
using Root = modal_support::ModalRoot<CEqChaseDlg>;

// Runs the real dialog function over a four-instrument rig and works it from inside the modal run.
// Each test puts its steps into root.on_step before calling Run(), which selects instruments 0 to
// 2 and returns true after OK and false after Cancel. Within the steps, Fix() stands in for the
// user's typing. The stored records and the undo count are checked once Run() has returned.
class EqChaseDlg : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    rig.Record(0, kPan, {0, 1, 2.0f, 100, 40, 30, 1});
    rig.Record(1, kPan, {0, 1, 2.0f, 130, 40, 30, 1});
  }
  void Fix(CEqChaseDlg& dialog, CNumVol& field, float value) {
    field.SetValue(value);
    // The value goes in before the message, because the dialog reacts to the message and has to
    // find the new number in the field.
    LMessage(CNumVol_Fix, &field, &dialog).Send();
  }
  bool Run() {
    return RunEqChaseDialog(&root, nullptr, rig.host, rig.runner, rig.set, 0, kPan, {0, 1, 2}, &rig.undo, "Chase");
  }

  Rig rig;
  Root root;
};

TEST_F(EqChaseDlg, FixedFieldsDriveTheOscillatorsAndOkWritesTheRecords) {
  root.on_step = [&](CEqChaseDlg& dialog, int) {
    EXPECT_FLOAT_EQ(dialog.DepthField().GetValue(), 40.0f);
    EXPECT_FLOAT_EQ(dialog.PhaseStepField().GetValue(), 30.0f) << "from the second instrument";
    EXPECT_EQ(dialog.FormPopup().GetSelection(), 1);
    EXPECT_EQ(dialog.PeriodText().Text(), "0.50s");
    Fix(dialog, dialog.FrequencyField(), 0.5f);
    EXPECT_EQ(dialog.PeriodText().Text(), "2.00s");
    Fix(dialog, dialog.PhaseStepField(), -45.0f);
    const int32_t first = rig.runner.OscPhase(0, kPan);
    // The live phase may be a degree off, so the difference is shifted by one before wrapping: -1,
    // 0 and 1 become 0, 1 and 2, while an unshifted -1 would wrap to 359.
    EXPECT_LE(WrapDegrees(rig.runner.OscPhase(1, kPan) - (first - 45) + 1), 2);
    EXPECT_LE(WrapDegrees(rig.runner.OscPhase(2, kPan) - (first - 90) + 1), 2);
    dialog.FormPopup().Select(2);
    LMessage(LPopupList_Changed, &dialog.FormPopup(), &dialog).Send();
    Root::Ok(dialog);
  };
  EXPECT_TRUE(Run());
  // Start 100 with step -45 gives 100, 55 and 10; the fourth instrument is not selected and keeps
  // its 0.
  EXPECT_EQ(rig.StoredPhases(kPan), (std::vector<uint16_t>{100, 55, 10, 0}));
  EXPECT_EQ(rig.Stored(2, kPan).form, 2);
  EXPECT_FLOAT_EQ(rig.Stored(2, kPan).frequency, 0.5f);
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 1u);
}

TEST_F(EqChaseDlg, CancelLeavesTheRecords) {
  const std::vector<uint16_t> before = rig.StoredPhases(kPan);
  root.on_step = [&](CEqChaseDlg& dialog, int) {
    Fix(dialog, dialog.PhaseStepField(), 90.0f);
    Fix(dialog, dialog.DepthField(), 100.0f);
    Root::Cancel(dialog);
  };
  EXPECT_FALSE(Run());
  EXPECT_EQ(rig.StoredPhases(kPan), before);
  EXPECT_EQ(rig.Stored(0, kPan).depth, 40);
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 0u);
}

}  // namespace
}  // namespace eq_chase_dlg_test
