// The Equipment scene commands' dialogs and find window on the Qt desktop,
// laid out from the application's resources: every pane lies inside its
// window with a size of its own and none covers another, and the pictures
// show their texts. Set QUORVANE_EQ_DIALOGS_DIR to a folder to keep the
// grabbed pictures (zero.png, reverse.png, stepini.png, find.png).
#include <gtest/gtest.h>

#include "tests/support/layout_support.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "equipment/window/dialogs/eq_find_win.h"
#include "equipment/window/dialogs/eq_quick_zero_dlg.h"
#include "equipment/window/dialogs/eq_reverse_pt_dlg.h"
#include "equipment/window/dialogs/eq_step_ini_dlg.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/module_registry.h"
#include "equipment/window/eq_merge_win.h"
#include "foundation/prefs/app_settings.h"
#include "tests/support/offscreen/window_grab.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_cmd_dialogs_offscreen_test {

namespace {

bool Overlap(const CLRect& a, const CLRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Checks the window's own panes and grabs it.
void CheckAndGrab(LFrame& window, const char* name) {
  SCOPED_TRACE(name);
  const QImage picture = window_grab::Grab(window);
  const CLRect content = window.WindowContentRect();
  const CLRect area{0, 0, static_cast<int32_t>(content.Width()), static_cast<int32_t>(content.Height())};
  std::vector<CLRect> frames;
  for (size_t i = 0; i < window.Children().Count(); ++i) {
    auto* pane = static_cast<LPane*>(window.Children().At(i));
    if (!pane->HasFlags(LPane::kVisible)) continue;
    const CLRect frame = pane->Frame();
    EXPECT_GT(frame.Width(), 0) << "pane " << i;
    EXPECT_GT(frame.Height(), 0) << "pane " << i;
    EXPECT_TRUE(frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
                frame.bottom <= area.bottom)
        << "pane " << i << " leaves the window";
    for (size_t j = 0; j < frames.size(); ++j) EXPECT_FALSE(Overlap(frame, frames[j])) << i << " covers " << j;
    frames.push_back(frame);
  }
  // Something is drawn besides the background.
  const QColor back = picture.pixelColor(picture.width() - 1, picture.height() - 1);
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) ink += picture.pixelColor(x, y) != back;
  }
  EXPECT_GT(ink, 200);
  if (const char* folder = std::getenv("QUORVANE_EQ_DIALOGS_DIR")) {
    picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
}

TEST(EqCmdDialogsQt, EachDialogFitsItsPanesAndShowsThem) {
  layout_support::UseAppResources();
  LHandler owner;
  {
    CEqQuickZeroDlg zero(&owner, nullptr);
    CheckAndGrab(zero, "zero");
  }
  {
    CEqReversePtDlg reverse(&owner, nullptr);
    reverse.Show({true, false, false, true}, true, true);
    CheckAndGrab(reverse, "reverse");
    EXPECT_TRUE(reverse.OkButton().IsEnabled());
  }
  {
    CAppSettings settings;
    settings.SetString("eqstepinid", "0.5");
    CEqStepIniDlg times(&owner, nullptr);
    times.Load(settings);
    CheckAndGrab(times, "stepini");
  }
  {
    CEqFindWin find(&owner, {});
    find.SetPattern("wash");
    CheckAndGrab(find, "find");
  }
}

// Merge Settings with the rows of a seven-control fixture: the window is
// sized to its rows as tall as the fonts make them, so the last one shows
// whole.
TEST(EqCmdDialogsQt, TheMergeWindowShowsEveryRowOfASevenControlFixture) {
  layout_support::UseAppResources();
  RegisterEquipmentModules();
  LHandler owner;
  LRecPtr merge = LRec::Create(&EqMergeSetSchema());
  uint32_t n = 0;
  for (const char* name : {"Pan", "Tilt", "Speed", "Dimmer", "Shutter", "Colour wheel", "Gobo"}) {
    LRecPtr control = LRec::Create(&EqMergeControlSchema());
    control->SetStringRaw(kEqmcName, LStr(name));
    merge->InsertItemRaw(kEqmsControls, n++, std::move(control));
  }
  CRecNotifier holder(std::move(merge));
  CEqMergeWin window(&owner, nullptr, *holder.Root());
  CheckAndGrab(window, "merge");
  CEqMergeList& list = window.List();
  ASSERT_EQ(list.Rows(), 7);
  EXPECT_GE(list.Frame().Height(), 7 * list.CellHeight()) << "the last row (Gobo) is cut";
}

}  // namespace

}  // namespace eq_cmd_dialogs_offscreen_test
