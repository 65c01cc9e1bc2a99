// The Blackout in the application, started in-process on the headless
// platform with a fresh preferences folder: File > Add Module offers it, it
// watches the application's audio timecode source, and its window's state
// and the family group "blackout" survive a restart.
#include "app/application.h"

#include <gtest/gtest.h>

#include "engine/modules/module_mgr.h"
#include "engine/timecode/sync_source.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/blackout/blackout_win.h"
#include "levels/module_registry.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_blackout_test {

namespace {

class ApplicationBlackout : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-blackout-");
    app_test::RegisterForApp({RegisterLevelsModules});
    CBlackoutWin::LastSettings() = {};
  }
  void TearDown() override {
    AppFixture::TearDown();
    CBlackoutWin::LastSettings() = {};
  }
};

TEST_F(ApplicationBlackout, AddModuleOffersItAndItsStateAndGroupSurviveARestart) {
  {
    CApplication& application = StartApp();
    CSyncSource* timecode = application.Modules().SyncSources().Get(CSyncSourceSet::kAudioTimecode);
    ASSERT_NE(timecode, nullptr);
    const size_t listeners = timecode->ListenerCount();
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddBlackout");
    ASSERT_NE(add, nullptr) << "File > Add Module > Blackout is enabled";
    LMessage(LMenuItem_Selected, add, &application).Send();
    CBlackoutWin* blackout = FindWindow<CBlackoutWin>(application);
    ASSERT_NE(blackout, nullptr);
    EXPECT_EQ(timecode->ListenerCount(), listeners + 1) << "it watches the audio timecode";
    blackout->MaxField().SetValue(180);
    LMessage(CNumVol_Fix, &blackout->MaxField(), blackout->MaxField().Parent()).Send();
    blackout->TcLostBox().SetChecked(true);
    LMessage(LStdCheck_Change, &blackout->TcLostBox(), blackout->TcLostBox().Parent()).Send();
    blackout->SetOutputMode(2);
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefStore& store = file.Store();
    LPrefNode common(store, "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "blackout", LPrefOpen::kFindOnly);
    ASSERT_TRUE(group.IsOpen()) << "the family group is written";
    EXPECT_EQ(group.GetInt("maxlev", -1), 180);
    EXPECT_EQ(group.GetInt("tclost", -1), 1);
    EXPECT_DOUBLE_EQ(group.GetNum("tclosttm", -1), 1.0);
    file.Close();
  }
  CBlackoutWin::LastSettings() = {};
  CApplication& application = StartApp();
  EXPECT_EQ(CBlackoutWin::LastSettings().max_level, 180u) << "the family group is read";
  CBlackoutWin* blackout = FindWindow<CBlackoutWin>(application);
  ASSERT_NE(blackout, nullptr);
  EXPECT_EQ(blackout->MaxField().GetValue(), 180.0f);
  EXPECT_TRUE(blackout->TcLostBox().IsChecked());
  EXPECT_EQ(blackout->OutputMode(), 2u);
}

}  // namespace

}  // namespace application_blackout_test
