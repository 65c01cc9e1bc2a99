// The Console in the application, started in-process on the offscreen
// platform with a fresh preferences folder: File > Add Module offers it, a
// level set on the Console reaches the Monitor behind it in the first frame
// the worker sends after the change, and a scene list saved as show.dms is
// back, with the console's keys and last settings, after quit and start.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/threads/run_loop_thread.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/socket_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_console_offscreen_test {

namespace {

namespace fs = std::filesystem;

using app_test::ChooseCommand;

// Level 1 of every frame that reaches the Monitor's driver (on the worker).
struct SlotOneLog {
  static void Arrived(void* context, CDmxFrame& frame) {
    static_cast<SlotOneLog*>(context)->levels.push_back(frame.Length() > 1 ? frame[1] : 0);
  }
  std::vector<uint8_t> levels;  // under the worker's lock
};

class ApplicationConsole : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-console-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules});
  }
};

TEST_F(ApplicationConsole, AddModuleOffersTheConsoleAndItsLevelsReachTheMonitorOnTheNextTurn) {
  CApplication& application = StartApp();
  const std::string_view add = ModuleKindInfo(CConsoleWin::kKind).add_command;
  RunMenuReadyPass(MenuCommandTarget());
  LMenuItem* item = LMenuBar::Main()->FindEnabledByCommand(add);
  ASSERT_NE(item, nullptr) << "File > Add Module offers the Console";
  EXPECT_EQ(item->Title().View(), "Console");
  LMessage(LMenuItem_Selected, item, MenuCommandTarget()).Send();
  QApplication::processEvents();

  CConsoleWin* console = FindWindow<CConsoleWin>(application);
  CMonitorWin* monitor = FindWindow<CMonitorWin>(application);
  ASSERT_NE(console, nullptr);
  ASSERT_NE(monitor, nullptr);
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  ASSERT_EQ(chain.Count(), 2u);
  EXPECT_EQ(chain.At(0).window.get(), console) << "the Console feeds the Monitor";
  EXPECT_EQ(console->ComposedTitle().View(), "Console #1");

  SlotOneLog log;
  LAsyncHost& worker = application.Worker();
  {
    LHostLock lock(worker);
    ASSERT_TRUE(monitor->Driver()->AddListener({&log, &SlotOneLog::Arrived}));
  }
  ASSERT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(worker);
    return !log.levels.empty();
  }));
  size_t before = 0;
  {
    // Under the worker's lock no turn runs: the first frame after it is
    // the first the change can reach.
    LHostLock lock(worker);
    console->ChannelList().SetLevel(0, 0, 255);  // channel 1's fader, as a move of it sets it
    before = log.levels.size();
    EXPECT_EQ(log.levels.back(), 0);
  }
  ASSERT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(worker);
    return log.levels.size() > before;
  }));
  {
    LHostLock lock(worker);
    EXPECT_EQ(log.levels.at(before), 255);
    monitor->Driver()->RemoveListener({&log, &SlotOneLog::Arrived});
  }
}

TEST_F(ApplicationConsole, ASavedSceneListAndTheSettingsAreBackAfterARestart) {
  const LStr show = LocationFromPath((m_home / "show.dms").string());
  {
    CApplication& application = StartApp();
    ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    CConsoleWin* console = FindWindow<CConsoleWin>(application);
    ASSERT_NE(console, nullptr);
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    console->State().SetGroupLevel(nullptr, 0, 0, 180);
    ChooseCommand(*console, "CAppCmd_Create");
    ASSERT_EQ(console->Scenes().Count(), 1u);
    console->MasterSlider().SetValue(90);
    console->SetSceneFile(show);
    ChooseCommand(*console, LStdCmd_Save);
    ASSERT_TRUE(fs::exists(m_home / "show.dms"));
    EXPECT_FALSE(console->Scenes().Modified());
    ConsoleLastSettings().back_time = 4.5;
    // Quitting: every module may close, then the preferences are written.
    ASSERT_TRUE(application.Modules().CanCloseAll());
    StopApp();
  }
  // What a new process would start with.
  CConsoleWin::SavedPlace() = {};
  ConsoleLastSettings() = {};

  const std::string prefs = file_test::ReadFile((m_home / "config" / "quorvane" / "prefs.bin").string());
  for (const char* key : {"scenefile", "lastplace", "backtime", "selsuit"}) {
    EXPECT_NE(prefs.find(key), std::string::npos) << key;
  }

  CApplication& application = StartApp();
  CConsoleWin* console = FindWindow<CConsoleWin>(application);
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->Scenes().Count(), 1u) << "the scene list is back from show.dms";
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle(console->Scenes().Scene(0)).GetLevels(levels, kSceneTurnSize);
  EXPECT_EQ(levels[1], 180);
  EXPECT_EQ(console->SceneFile(), show);
  EXPECT_EQ(console->ComposedTitle().View(), "Console #1-show");
  EXPECT_TRUE(console->SceneFrame().IsVisible());
  EXPECT_EQ(console->MasterSlider().GetIntValue(), 90);
  EXPECT_EQ(ConsoleLastSettings().back_time, 4.5);
}

}  // namespace

}  // namespace application_console_offscreen_test
