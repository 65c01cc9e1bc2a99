// The Switch in the application, started in-process on the headless platform
// with a fresh preferences folder: File > Add Module offers it; a source set
// to Art-Net from one sender holds the application's Art-Net receive mode and
// takes the ArtDmx datagrams that sender sends to UDP 6454 on this machine
// (crafted by tests/remote/net_craft.py): one whose length claims 512 slots
// but that holds 100 changes nothing, a whole one makes the source alive and
// active and shows its alive label. The settings under the module's "swset"
// node survive a restart. Sockets only inside tools/isolated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/module_registry.h"
#include "levels/switch/sw_win.h"
#include "platform/headless/headless_loop.h"
#include "remote/module_registry.h"
#include "tests/support/app_fixture.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_switch_test {

namespace {

class ApplicationSwitch : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-switch-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules});
  }

  // Sends a crafted ArtDmx (Port-Address 1) from 127.0.0.1.
  static void Send(const std::string& name) {
    const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
    const std::string command = std::string("python3 '") + (source_dir ? source_dir : ".") +
                                "/tests/remote/net_craft.py' send artnet:" + name +
                                " 127.0.0.1 6454";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Turns the main loop until `done` holds or `seconds` pass.
  template <class Done>
  bool TurnUntil(Done done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      m_loop.RunOnce(10);
    }
    return done();
  }
};

TEST_F(ApplicationSwitch, AnArtNetSourceTakesOneSendersDatagramsAndItsSettingsSurviveARestart) {
  {
    CApplication& application = StartApp();
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddSwitch");
    ASSERT_NE(add, nullptr);
    LMessage(LMenuItem_Selected, add, &application).Send();
    CPlomSwWin* window = FindWindow<CPlomSwWin>(application);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ComposedTitle().View(), "Switch #1");

    LRecRef source(window->SourceRecord(1));
    source.SetU8(nullptr, kSwSourceType, 2);
    source.SetString(nullptr, kSwSender, LStr("127.0.0.1"));
    source.SetI32(nullptr, kSwPortAddress, 1);
    EXPECT_EQ(application.ArtNetRcvMode().HoldCount(), 1);
    EXPECT_EQ(window->ShownActive(), 0) << "no input frame and no hand choice yet";

    Send("claims_512_holds_100");
    EXPECT_FALSE(TurnUntil([&] { return window->Core().SourceAlive(1); }, 2))
        << "a datagram that lies is ignored";
    EXPECT_FALSE(window->SourceFrame(1).AliveLabel().IsVisible());

    LRecRef(window->Settings().Root()).SetU8(nullptr, kSwHandChoice, 1);
    Send("odd_length");
    ASSERT_TRUE(TurnUntil([&] { return window->SourceFrame(1).AliveLabel().IsVisible(); }, 10));
    EXPECT_EQ(window->ShownActive(), 1);
    {
      LHostLock lock(*window->Core().Host());
      const auto data = window->Core().Source(1).Data();
      EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()),
                (std::vector<uint8_t>{0, 10, 20, 30}));
    }
    LRecRef(window->Settings().Root()).SetI32(nullptr, kSwChannel, 77);
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode flows(file.Store(), "flows", LPrefOpen::kFindOnly);
    LPrefNode flow0(flows, "flow0", LPrefOpen::kFindOnly);
    LPrefNode modules(flow0, "modules", LPrefOpen::kFindOnly);
    LPrefNode module(modules, "module0", LPrefOpen::kFindOnly);
    LStr kind;
    module.GetString("kind", kind);
    EXPECT_EQ(kind.View(), "Switch");
    LPrefNode param(module, "param", LPrefOpen::kFindOnly);
    LPrefNode settings(param, "swset", LPrefOpen::kFindOnly);
    ASSERT_TRUE(settings.IsOpen());
    EXPECT_EQ(settings.GetInt("srsp", -1), 1);
    EXPECT_EQ(settings.GetInt("swch", -1), 77);
  }
  CApplication& application = StartApp();
  CPlomSwWin* window = FindWindow<CPlomSwWin>(application);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->SourceRecord(1)->GetU8(kSwSourceType), 2);
  EXPECT_EQ(window->SourceRecord(1)->GetString(kSwSender).View(), "127.0.0.1");
  EXPECT_EQ(window->ChannelField().GetValue(), 77);
  EXPECT_EQ(application.ArtNetRcvMode().HoldCount(), 1);
}

}  // namespace

}  // namespace application_switch_test
