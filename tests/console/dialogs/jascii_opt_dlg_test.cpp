// The ASCII export options dialog: it shows the settings, the dialect
// radios switch every USITT-only control on and off, and what it holds on
// OK is stored, the USITT values too while JASCII is chosen.
#include "console/dialogs/jascii_opt_dlg.h"

#include <gtest/gtest.h>

#include "foundation/prefs/app_settings.h"
#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace jascii_opt_dlg_test {

namespace {

using control_support::Headless;

class JAsciiOptDlg : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  control_support::Dialog owner;  // passes every message back, so clicks are not vetoed
};

// Shown and active, as while it runs, so that its controls take clicks.
void Activate(CJAsciiOptDlg& dialog) {
  dialog.ChangeState(LPaneState::kShown);
  dialog.ChangeState(LPaneState::kActivate);
}

std::vector<bool> UsittControlsEnabled(CJAsciiOptDlg& dialog) {
  return {dialog.SeparatorMenu().IsEnabled(), dialog.CueKindRadio(0).IsEnabled(), dialog.CueKindRadio(1).IsEnabled(),
          dialog.CueKindRadio(2).IsEnabled(), dialog.PageGroup().IsEnabled(),     dialog.PageField().IsEnabled()};
}

TEST_F(JAsciiOptDlg, ChoosingJAsciiDisablesEveryUsittOnlyControl) {
  CJAsciiOptDlg dialog(&owner, nullptr);
  Activate(dialog);
  SAsciiSettings settings;
  settings.usitt = true;
  settings.separator = 2;
  settings.cue_kind = 1;
  settings.page = 4;
  settings.parts = 7;
  dialog.Load(settings, true, true);
  const std::vector<bool> all(6, true);
  const std::vector<bool> none(6, false);
  EXPECT_EQ(UsittControlsEnabled(dialog), all);
  EXPECT_TRUE(dialog.PartsField().IsEnabled());
  ASSERT_TRUE(Headless(dialog.JAsciiRadio()).Click());
  EXPECT_EQ(UsittControlsEnabled(dialog), none);
  EXPECT_TRUE(dialog.PercentRadio().IsChecked());
  const SAsciiSettings chosen = dialog.Settings();
  EXPECT_FALSE(chosen.usitt);
  EXPECT_EQ(chosen.separator, 2u);  // kept while disabled
  EXPECT_EQ(chosen.cue_kind, 1u);
  EXPECT_EQ(chosen.page, 4u);
  EXPECT_EQ(chosen.parts, 7u);
  ASSERT_TRUE(Headless(dialog.UsittRadio()).Click());
  EXPECT_EQ(UsittControlsEnabled(dialog), all);
}

TEST_F(JAsciiOptDlg, PartsAreEnabledOnlyWithSeparateFadesAndSettingsRoundTrip) {
  CJAsciiOptDlg dialog(&owner, nullptr);
  Activate(dialog);
  dialog.Load(SAsciiSettings(), false, false);
  EXPECT_FALSE(dialog.PartsField().IsEnabled());
  EXPECT_FALSE(dialog.PartsGroup().IsEnabled());
  EXPECT_EQ(UsittControlsEnabled(dialog), std::vector<bool>(6, false));
  EXPECT_FALSE(dialog.Percent());

  RegisterSettingsSchemas();
  CAppSettings store;
  SAsciiSettings settings;
  settings.usitt = true;
  settings.manual_fade = true;
  settings.parts = 12;
  settings.separator = 3;
  settings.cue_kind = 2;
  settings.page = 9;
  settings.Store(store);
  const SAsciiSettings back = SAsciiSettings::Load(store);
  EXPECT_TRUE(back.usitt);
  EXPECT_TRUE(back.manual_fade);
  EXPECT_EQ(back.parts, 12u);
  EXPECT_EQ(back.separator, 3u);
  EXPECT_EQ(back.cue_kind, 2u);
  EXPECT_EQ(back.page, 9u);
  store.SetInt("uasciidelimiter", 9);  // out of range: held to the last style
  store.SetInt("asciiparts", -4);
  EXPECT_EQ(SAsciiSettings::Load(store).separator, 3u);
  EXPECT_EQ(SAsciiSettings::Load(store).parts, 0u);
}

}  // namespace

}  // namespace jascii_opt_dlg_test
