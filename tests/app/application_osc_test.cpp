// The application's OSC input, started in-process on the headless platform
// with a fresh preferences folder: "OSC Input…" with a port in use beeps and
// leaves the item unchecked with the flag set; with a free port the item is
// checked; Cancel turns input off even when it was on; the choice survives a
// restart (the first open starts input on the stored port, a stored port
// outside the range opens nothing), and a second open command reads nothing.
#include "app/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/net/udp_port.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "levels/module_registry.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/system_services_headless.h"
#include "remote/module_registry.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"
#include "remote/osc/osc_server_dlg.h"
#include "remote/osc/osc_win.h"
#include "engine/modules/module_mgr.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/app_fixture.h"
#include "tests/support/socket_support.h"
#include "ui/dialogs/dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_osc_test {

namespace {

// How the dialog is answered: OK with this port, or Cancel.
bool g_confirm = true;
uint32_t g_port = 0;
uint32_t g_shown_port = 0;

uint32_t AnswerDialog(COscServerDlg& dialog) {
  g_shown_port = dialog.Port();
  dialog.SetPort(g_port);
  return g_confirm ? LModalDialog::kResultDefault : LModalDialog::kResultEscape;
}

// A port number nobody holds right now.
uint16_t FreePort() {
  CUdpRecvSock probe(nullptr, nullptr);
  EXPECT_EQ(probe.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive), 0);
  return probe.BoundPort();
}

class ApplicationOsc : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-osc-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules});
    CApplication::SetOscDialogRunnerForTesting(&AnswerDialog);
    platform::headless::ResetBeepCount();
  }
  void TearDown() override {
    AppFixture::TearDown();
    CApplication::SetOscDialogRunnerForTesting(nullptr);
  }

  // The launch's open command again.
  void Open(CApplication& application) {
    SendLaunchOpenCommands(&application.MainLoop(), {});
    for (int turn = 0; turn < 5; ++turn) m_loop.RunOnce(0);
  }

  // The enabled "OSC Input…" item after a ready pass; null when it is not.
  static LMenuItem* Item(CApplication& application) {
    RunMenuReadyPass(&application);
    return LMenuBar::Main()->FindEnabledByCommand("cUseOscIn");
  }
  static void Choose(CApplication& application, bool confirm, uint32_t port) {
    g_confirm = confirm;
    g_port = port;
    LMenuItem* item = Item(application);
    ASSERT_NE(item, nullptr);
    LMessage(LMenuItem_Selected, item, &application).Send();
  }
  static bool Checked(CApplication& application) {
    LMenuItem* item = Item(application);
    return item && item->IsChecked();
  }
  static uint8_t Flag(CApplication& application) { return application.Settings().Root()->GetU8(kSetOsus); }
  static uint32_t Port(CApplication& application) { return application.Settings().Root()->GetU32(kSetOspt); }
};

TEST_F(ApplicationOsc, APortInUseBeepsAndLeavesTheItemUncheckedWithTheFlagSet) {
  CApplication& application = StartApp();
  EXPECT_FALSE(Checked(application));
  CUdpRecvSock holder(nullptr, nullptr);
  ASSERT_EQ(holder.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive), 0);
  Choose(application, true, holder.BoundPort());
  EXPECT_EQ(g_shown_port, 51001u);  // the stored default
  EXPECT_EQ(platform::headless::BeepCount(), 1);
  EXPECT_FALSE(Checked(application));
  EXPECT_EQ(Flag(application), 1);
  EXPECT_EQ(Port(application), holder.BoundPort());
}

TEST_F(ApplicationOsc, AFreePortChecksTheItemAndCancelTurnsInputOff) {
  CApplication& application = StartApp();
  const uint16_t port = FreePort();
  Choose(application, true, port);
  EXPECT_EQ(platform::headless::BeepCount(), 0);
  EXPECT_TRUE(Checked(application));
  EXPECT_TRUE(application.IsOscInRunning());
  EXPECT_EQ(application.OscIn().BoundPort(), port);
  Choose(application, false, 0);
  EXPECT_FALSE(Checked(application));
  EXPECT_FALSE(application.IsOscInRunning());
  EXPECT_EQ(Flag(application), 0);
  EXPECT_EQ(g_shown_port, port);
}

TEST_F(ApplicationOsc, TheChoiceSurvivesARestartAndASecondOpenReadsNothing) {
  const uint16_t port = FreePort();
  {
    CApplication& application = StartApp();
    Choose(application, true, port);
    ASSERT_TRUE(application.IsOscInRunning());
    StopApp();
  }
  {
    CApplication& application = CreateAppSingletons(m_singletons, m_loop);
    EXPECT_FALSE(application.IsOscInRunning());  // only the first open starts it
    Open(application);
    EXPECT_TRUE(application.IsOscInRunning());
    EXPECT_TRUE(Checked(application));
    EXPECT_EQ(application.OscIn().BoundPort(), port);
    EXPECT_TRUE(application.OscOut().IsOpen());
    Choose(application, false, 0);
    Open(application);  // a second open command
    EXPECT_FALSE(application.IsOscInRunning());
    // A stored port outside 1024-65535 opens nothing.
    LRecRef(application.Settings().Root()).SetU8(nullptr, kSetOsus, 1);
    LRecRef(application.Settings().Root()).SetU32(nullptr, kSetOspt, 80);
    StopApp();
  }
  CApplication& application = StartApp();
  EXPECT_FALSE(application.IsOscInRunning());
  EXPECT_FALSE(Checked(application));
  EXPECT_EQ(Flag(application), 1);
}

TEST_F(ApplicationOsc, AnOscModuleReceivingTakesWhatArrivesOnTheInputPort) {
  CApplication& application = StartApp();
  const uint16_t port = FreePort();
  Choose(application, true, port);
  ASSERT_TRUE(application.IsOscInRunning());
  ASSERT_TRUE(application.AddModuleFromMenu(COscWin::kKind, {}));
  COscWin* osc = nullptr;
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  for (size_t position = 0; position < chain.Count(); ++position) {
    if (auto* found = dynamic_cast<COscWin*>(chain.At(position).window.get())) osc = found;
  }
  ASSERT_NE(osc, nullptr);
  osc->ModePopup().Select(2);
  LMessage(LPopupList_Changed, &osc->ModePopup(), osc).Send();
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive), 0);
  std::vector<uint8_t> datagram;
  const COscArg level = COscArg::Float(0.5f);
  ComposeOscMessage("/dmx/12", std::span<const COscArg>(&level, 1), datagram);
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(0x7F000001, port), datagram), static_cast<int>(datagram.size()));
  EXPECT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(application.Worker());
    return osc->ReceivedFrames()[0].bytes[12] == 127;
  }));
}

}  // namespace

}  // namespace application_osc_test
