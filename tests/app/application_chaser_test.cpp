// The Chaser in the application, started in-process on the headless
// platform with a fresh preferences folder: File > Add Module offers it, its
// edits reach the application's last chase values, and its keys, its chase
// document and its family group survive a restart.
#include "app/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/modules/last_used.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/module_registry.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/support/app_fixture.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_chaser_test {

namespace {

class ApplicationChaser : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-chaser-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterSequencingModules});
    CChaserWin::LastSettings() = {};
  }
  void TearDown() override {
    AppFixture::TearDown();
    CChaserWin::SetLastUsedTimes(nullptr);
    CChaserWin::LastSettings() = {};
  }
  // As the application's start does: the Chaser shares its last values.
  CApplication& Start() {
    CApplication& application = StartApp();
    CChaserWin::SetLastUsedTimes(&application.LastUsed());
    return application;
  }
  void Stop() {
    StopApp();
    CChaserWin::SetLastUsedTimes(nullptr);
  }
};

TEST_F(ApplicationChaser, AddModuleOffersItAndItsStateSurvivesARestart) {
  const LStr document = LocationFromPath((m_home / "show.dmc").string());
  {
    CApplication& application = Start();
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddChaser");
    ASSERT_NE(add, nullptr) << "File > Add Module > Chaser is enabled";
    LMessage(LMenuItem_Selected, add, &application).Send();
    CChaserWin* chaser = FindWindow<CChaserWin>(application);
    ASSERT_NE(chaser, nullptr);
    EXPECT_EQ(chaser->ComposedTitle().View(), "Chaser #1");

    // New chases start from the application's last values; a rate typed
    // in fixed-rate mode becomes its last chase rate.
    application.LastUsed().chase_fade = 30;
    EXPECT_EQ(chaser->CreateChase(), 0);
    EXPECT_EQ(chaser->Chases().Chase(0)->Fade(), 30u);
    chaser->Chases().SetName(0, "Saved");
    chaser->FixedRateField().SetValue(3.5f);
    LMessage(CNumVol_Fix, &chaser->FixedRateField(), chaser).Send();
    EXPECT_DOUBLE_EQ(application.LastUsed().chase_rate, 3.5);
    chaser->SetMixIn(true);
    chaser->SetSpeedControl(true, 9);
    ASSERT_TRUE(chaser->WriteDocumentTo(document));
    CChaserWin::LastSettings().mix_in = true;
    Stop();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefStore& store = file.Store();
    LPrefNode common(store, "common", LPrefOpen::kFindOnly);
    LPrefNode plom(common, "plom", LPrefOpen::kFindOnly);
    EXPECT_EQ(plom.GetNum("lastchaserate", -1), 3.5);
    LPrefNode group(common, "chs", LPrefOpen::kFindOnly);
    ASSERT_TRUE(group.IsOpen()) << "the family group is written";
    EXPECT_EQ(group.GetInt("lastmix", -1), 1);
    EXPECT_EQ(group.GetInt("lastratemode", -1), 0);
    file.Close();
  }
  CChaserWin::LastSettings() = {};
  CApplication& application = Start();
  CChaserWin* chaser = FindWindow<CChaserWin>(application);
  ASSERT_NE(chaser, nullptr);
  EXPECT_TRUE(CChaserWin::LastSettings().mix_in) << "the family group is read";
  EXPECT_FLOAT_EQ(chaser->FixedRateField().GetValue(), 3.5f);
  EXPECT_TRUE(chaser->MixIn());
  EXPECT_TRUE(chaser->SpeedControl());
  EXPECT_EQ(chaser->SpeedChannel(), 9u);
  EXPECT_EQ(chaser->DocumentLocation().View(), document.View());
  ASSERT_EQ(chaser->Chases().Count(), 1u);
  EXPECT_EQ(chaser->Chases().Chase(0)->Name().View(), "Saved");
  EXPECT_EQ(chaser->DocName().View(), "show.dmc");
}

}  // namespace

}  // namespace application_chaser_test
