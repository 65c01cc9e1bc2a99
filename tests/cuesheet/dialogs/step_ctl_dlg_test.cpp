// The step-control dialog: its fields start from the cue sheet's settings,
// write each fixed value there at once, and a channel of 0 steps nothing.
#include "cuesheet/dialogs/step_ctl_dlg.h"

#include <gtest/gtest.h>

#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace step_ctl_dlg_test {

namespace {

class StepCtlDialog : public window_support::WindowTest {
 protected:
  StepCtlDialog() { layout_support::UseAppResources(); }
  LRec* CueSettings() { return settings.Root()->GetNested(kSetCueSheet); }
  long Stored(std::string_view key) { return LParamList::GetIntOr(CueSettings(), key, -99); }

  CAppSettings settings;
  window_support::WindowOwner owner;
};

TEST_F(StepCtlDialog, FieldsStartFromTheSettingsAndWriteEachFixAtOnce) {
  LParamList::SetInt(CueSettings(), nullptr, "scback", 7);
  CStepCtlDlg dialog(&owner, nullptr, CueSettings());
  EXPECT_EQ(dialog.Field(0).GetText(), "0") << "an absent key shows 0";
  EXPECT_EQ(dialog.Field(1).GetText(), "7");

  struct Case {
    uint32_t field;
    const char* typed;
    long stored;
  };
  const Case cases[] = {
      {0, "12", 12}, {1, "0", 0}, {2, "600", 512}, {3, "512", 512}, {2, "3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialog.Field(c.field).SetNumText(c.typed);
    LMessage(CNumVol_Fix, &dialog.Field(c.field), &dialog).Send();
    EXPECT_EQ(Stored(kStepCtlKeys[c.field]), c.stored);
  }
  EXPECT_EQ(Stored("scrwnd"), 12) << "each key keeps its own value";
  EXPECT_EQ(Stored("scback"), 0);
  EXPECT_EQ(Stored("scaltn"), 512);

  // The close box hides the dialog; the window makes it once and keeps it.
  dialog.ShowWindow();
  LMessage(LWindow_Close, dialog.Window(), &dialog).Send();
  EXPECT_FALSE(dialog.Window()->IsVisible());
}

TEST_F(StepCtlDialog, AChannelOfZeroOrNoneStepsNothing) {
  LParamList::SetInt(CueSettings(), nullptr, "scrwnd", 0);
  LParamList::SetInt(CueSettings(), nullptr, "scback", 5);
  LParamList::SetInt(CueSettings(), nullptr, "scnext", 512);
  SCuePlaySettings play;
  play.step_alternate = 9;  // nothing stored: no longer used
  ReadStepControl(CueSettings(), play);
  EXPECT_EQ(play.step_rewind, -1) << "0 must not match a DMX value of 0";
  EXPECT_EQ(play.step_back, 5);
  EXPECT_EQ(play.step_next, 512);
  EXPECT_EQ(play.step_alternate, -1);
  ReadStepControl(nullptr, play);
  EXPECT_EQ(play.step_back, -1);
}

}  // namespace

}  // namespace step_ctl_dlg_test
