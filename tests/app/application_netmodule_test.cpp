// The Art-Net and sACN modules in the application, started in-process on the
// headless platform with a fresh preferences folder: File > Add Module offers
// both, the windows reach the application's ports, and their keys, their
// family groups and the interface choice survive a restart.
#include "app/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/main_loop.h"
#include "levels/module_registry.h"
#include "platform/headless/headless_loop.h"
#include "remote/artnet/artnet_port.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "remote/netmodule/net_repeat.h"
#include "remote/sacn/sacn_port.h"
#include "remote/sacn/sacn_win.h"
#include "tests/support/app_fixture.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_netmodule_test {

namespace {

// Drives one application through a stop and a start over the same preferences folder and checks
// that what was set in the first run is there in the second. Menu items and popup choices are
// triggered by sending the messages a user's click would lead to, so the modules change state
// through their own handlers. Between the two runs the saved file is opened directly, which
// separates a value that was not written from one that was not read back. The any-port flags are
// static and outlive an application, so the fixture and the test reset them by hand.
class ApplicationNetModules : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-net-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    // AnyPort() hands out a reference to state shared by the whole process, so a value left true
    // here would leak into the next test in the same binary.
    CArtNetWin::AnyPort() = false;
    CSacnWin::AnyPort() = false;
    ResetRepeatIntervalsForTesting();
  }

  // The ready pass comes first because it settles which items are enabled; a null result means the
  // command is absent or disabled.
  static LMenuItem* Enabled(CApplication& application, std::string_view command) {
    RunMenuReadyPass(&application);
    return LMenuBar::Main()->FindEnabledByCommand(command);
  }
  // The popup already holds the new item when the change message reaches the window.
  static void Choose(CNetBaseWin& window, LPopupList& popup, int32_t item) {
    popup.Select(item);
    LMessage(LPopupList_Changed, &popup, &window).Send();
  }
};

TEST_F(ApplicationNetModules, AddModuleOffersBothAndTheirStateSurvivesARestart) {
  {
    CApplication& application = StartApp();
    for (const char* command : {"CAppCmd_AddArtNet", "CAppCmd_AddsACN"}) {
      LMenuItem* item = Enabled(application, command);
      ASSERT_NE(item, nullptr) << command;
      LMessage(LMenuItem_Selected, item, &application).Send();
    }
    CArtNetWin* artnet = FindWindow<CArtNetWin>(application);
    CSacnWin* sacn = FindWindow<CSacnWin>(application);
    ASSERT_NE(artnet, nullptr);
    ASSERT_NE(sacn, nullptr);
    EXPECT_EQ(artnet->ComposedTitle().View(), "Art-Net #1");

    // Universe 0x123 needs more than one byte, so a save that kept only the low byte would come
    // back as 0x23 and fail.
    artnet->SetUniverse(0x123);
    artnet->SetDetectsUniverse(true);
    Choose(*artnet, artnet->ModePopup(), CNetBaseWin::kModeReceive);
    EXPECT_EQ(application.ArtNetRcvMode().HoldCount(), 1);
    EXPECT_EQ(artnet->GetStatus(), CNetBaseWin::kStatusActive);
    sacn->SetUniverse(2);
    Choose(*sacn, sacn->OutputPopup(), 3);
    Choose(*sacn, sacn->ModePopup(), CNetBaseWin::kModeSend);
    EXPECT_EQ(application.SacnPort().RcvMode().UserCount(), 1);
    EXPECT_EQ(application.ArtNetRcvMode().UserCount(), 1);  // sACN's sending holds Art-Net's too
    EXPECT_EQ(application.ArtNetRcvMode().HoldCount(), 2);
    // Only the sACN flag is raised, so the saved file must show 1 in one family's group and 0 in
    // the other's.
    CSacnWin::AnyPort() = true;
    application.Settings().SetString(kNetIfNameSetting, "lan0");
    StopApp();
  }
  {
    // Reading happens after StopApp() and the file is closed before the second start, so the two
    // never share it.
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefStore& store = file.Store();
    LPrefNode flows(store, "flows", LPrefOpen::kFindOnly);
    LPrefNode flow0(flows, "flow0", LPrefOpen::kFindOnly);
    LPrefNode modules(flow0, "modules", LPrefOpen::kFindOnly);
    std::vector<std::string> kinds;
    for (const std::string& name : modules.ChildNames()) {
      LPrefNode module(modules, name, LPrefOpen::kFindOnly);
      LStr kind;
      module.GetString("kind", kind);
      kinds.emplace_back(kind.View());
      if (kind.View() != "ArtNet") continue;
      LPrefNode param(module, "param", LPrefOpen::kFindOnly);
      // The -1 default differs from the expected values, so a missing key cannot pass for a stored
      // 0, as in rcvsrc below.
      EXPECT_EQ(param.GetInt("txuniv", -1), 0x123);
      EXPECT_EQ(param.GetInt("txenable", -1), 2);
      EXPECT_EQ(param.GetInt("dmxout", -1), 2);
      EXPECT_EQ(param.GetInt("rcvsrc", -1), 0);
      EXPECT_EQ(param.GetInt("autodet", -1), 1);
      // Starting from 99 proves that GetBlob() itself wrote the length of 0; the key exists but
      // holds an empty blob.
      uint32_t length = 99;
      EXPECT_TRUE(param.GetBlob("mrgmap", nullptr, length));
      EXPECT_EQ(length, 0u);
    }
    // This also guards the checks in the loop: without an ArtNet child they would be skipped
    // silently, but the list would then differ.
    EXPECT_EQ(kinds, (std::vector<std::string>{"ArtNet", "sACN", "Monitor"}));
    LPrefNode common(store, "common", LPrefOpen::kFindOnly);
    LPrefNode sacn_group(common, "sacn", LPrefOpen::kFindOnly);
    EXPECT_EQ(sacn_group.GetInt("anyport", -1), 1);
    LPrefNode artnet_group(common, "artnet", LPrefOpen::kFindOnly);
    EXPECT_EQ(artnet_group.GetInt("anyport", -1), 0);
    file.Close();
  }
  // The static flag still holds true from the first run; clearing it means a true seen after the
  // restart must have come from the preferences.
  CSacnWin::AnyPort() = false;
  CApplication& application = StartApp();
  CArtNetWin* artnet = FindWindow<CArtNetWin>(application);
  CSacnWin* sacn = FindWindow<CSacnWin>(application);
  ASSERT_NE(artnet, nullptr);
  ASSERT_NE(sacn, nullptr);
  EXPECT_EQ(artnet->GetUniverse(), 0x123u);
  EXPECT_EQ(artnet->GetMode(), CNetBaseWin::kModeReceive);
  EXPECT_TRUE(artnet->DetectsUniverse());
  EXPECT_EQ(sacn->GetUniverse(), 2u);
  EXPECT_EQ(sacn->GetMode(), CNetBaseWin::kModeSend);
  EXPECT_EQ(sacn->OutputPopup().GetSelection(), 3);
  EXPECT_TRUE(CSacnWin::AnyPort());
  EXPECT_EQ(application.Settings().GetString(kNetIfNameSetting).View(), "lan0");
  // No popup is touched in this run, so the two holds, one from Art-Net receiving and one from
  // sACN sending, come from the restored modes alone.
  EXPECT_EQ(application.ArtNetRcvMode().HoldCount(), 2);
  EXPECT_EQ(application.SacnPort().RcvMode().UserCount(), 1);
}

}  // namespace

}  // namespace application_netmodule_test
