// The chase and Lissajous dialogs laid out from the application's resources
// and drawn by the Qt backend: every label, field and button inside the
// window and none overlapping another, the Lissajous presets' pictures and
// buttons inside their entries too. Set QUORVANE_MOTION_SHOTS to a
// folder to keep the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "equipment/model/eq_scn_set.h"
#include "equipment/motion/eq_chase_dlg.h"
#include "equipment/motion/eq_lissajous_dlg.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/containers/link_list.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

namespace motion_dialogs_offscreen_test {
namespace {

// Builds both dialogs over a small scene set, compares the frames of their visible panes, then
// shows and grabs each window. The test makes a motion editor on the Stage, then the dialog on
// that editor, and hands the dialog to CheckAndKeep(); the Lissajous preset entries go through
// CheckEntry() as well. Stage declares the host before the set and the set before the runner,
// because members are constructed in that order and the later ones take the earlier ones.
struct Stage {
  Stage() {
    for (const uint16_t base : {1, 5}) set.AddInstrument(nullptr, -1, base);
    set.InsertScene(nullptr, 0, set.NewScene());
  }
  engine_test::ManualHost host;
  CEqScnSet set{host, CEqCtlChannelMap{{1, 2, 1}, {3, 2, 1}}};
  CEqFxRunner runner{nullptr, host, set};
};

// The frames of the dialog's visible child panes.
std::vector<CLRect> ChildFrames(LModalDialog& dialog) {
  std::vector<CLRect> frames;
  for (LPane& pane : dialog.Children().Items<LPane>()) {
    if (pane.IsVisible()) frames.push_back(pane.Frame());
  }
  return frames;
}

void CheckAndKeep(LModalDialog& dialog, const char* name) {
  const CLRect content = dialog.WindowContentRect();
  const std::vector<CLRect> frames = ChildFrames(dialog);
  // With no panes the loops below would pass without comparing anything. A failed ASSERT leaves
  // just this helper, so the test itself goes on.
  ASSERT_GE(frames.size(), 19u);
  for (size_t i = 0; i < frames.size(); ++i) {
    const CLRect& a = frames[i];
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= content.Width() && a.bottom <= content.Height())
        << name << " pane " << i + 1 << " leaves the window";
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const CLRect& b = frames[j];
      // Right and bottom edges are exclusive, so panes that touch count as apart: one ending at x
      // 50 and one starting at 50 do not overlap.
      const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      EXPECT_TRUE(apart) << name << " panes " << i + 1 << " and " << j + 1 << " overlap";
    }
  }
  dialog.ShowWindow();
  // Lets Qt handle the events queued by showing the window before its picture is taken.
  QApplication::processEvents();
  const QImage shot =
      static_cast<platform::qt::QtWindow*>(dialog.Window()->Native())->Widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* folder = std::getenv("QUORVANE_MOTION_SHOTS")) {
    shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
}

// Every visible pane of an inner frame inside it, none overlapping another.
void CheckEntry(LFrame& entry, const std::string& name) {
  std::vector<CLRect> frames;
  for (LPane& pane : entry.Children().Items<LPane>()) {
    if (pane.IsVisible()) frames.push_back(pane.Frame());
  }
  // One picture and one button; stopping here also protects the reads of frames[0] and frames[1]
  // below.
  ASSERT_EQ(frames.size(), 2u) << name;
  const CLRect& outer = entry.Frame();
  for (const CLRect& a : frames) {
    EXPECT_TRUE(a.Width() > 0 && a.Height() > 0) << name;
    // The panes' frames count from the entry's own corner, so they are held against its width and
    // height, not its place in the dialog.
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= outer.Width() && a.bottom <= outer.Height())
        << name << " leaves its entry";
  }
  const CLRect& a = frames[0];
  const CLRect& b = frames[1];
  EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top) << name << " overlap";
}

TEST(MotionDialogsOffscreen, LayOutEveryPaneInsideTheWindowWithoutOverlap) {
  layout_support::UseAppResources();
  Stage stage;
  LHandler owner;
  {
    CEqChaseMotion motion(stage.host, stage.runner, stage.set, 0, 0, {0, 1});
    // Declared after the motion it works on, so the dialog is destroyed first.
    CEqChaseDlg dialog(&owner, nullptr, motion);
    CheckAndKeep(dialog, "chase");
  }
  {
    CEqLissajousMotion motion(stage.host, stage.runner, stage.set, 0, 0, 1, {0, 1});
    CEqLissajousDlg dialog(&owner, nullptr, motion);
    CheckAndKeep(dialog, "lissajous");
    for (const EqLissajousPreset preset :
         {EqLissajousPreset::kP1T1, EqLissajousPreset::kP1T2, EqLissajousPreset::kP2T1}) {
      CheckEntry(dialog.PresetEntry(preset), EqLissajousPresetLayout(preset));
    }
  }
}

}  // namespace
}  // namespace motion_dialogs_offscreen_test
