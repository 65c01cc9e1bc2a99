// The Console's scene file and settings across a restart of the application,
// in-process on the offscreen platform with a fresh preferences folder: a
// scene recorded and saved as show.dms is back after quit and start, with
// the console's own keys and its last settings.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "app/app_singletons.h"
#include "console/module_registry.h"
#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "levels/module_registry.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/file_support.h"
#include "ui/menus/menu.h"

namespace {

namespace fs = std::filesystem;

// The fixture runs the application twice in one process: Start fills m_singletons, Quit empties it
// for the next Start, and both runs share m_home, which is how the second finds what the first
// saved. The loop is declared before the singletons, so it is destroyed after them.
class ApplicationConsoleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = file_test::MakeFreshHome("quorvane-app-console-files-");
    // The registrations are process-wide while SetUp runs for each test, so a static flag limits
    // them to once per process.
    static bool registered = false;
    if (!registered) {
      RegisterConsoleModules();
      RegisterLevelsModules();
      AddAppResourceSources(DefaultResChain());
      registered = true;
    }
  }
  void TearDown() override {
    // Ends the application still running, be it the second start or one left by a failed
    // assertion. The folder goes last, because the preferences are written into it as the
    // application ends.
    DeleteAppSingletons(m_singletons);
    QApplication::processEvents();
    fs::remove_all(m_home);
  }

  CApplication& Start() {
    CApplication& application = CreateAppSingletons(m_singletons, m_loop);
    SendLaunchOpenCommands(&application.MainLoop(), {});
    QApplication::processEvents();
    return application;
  }
  // Quits as the application does: every module may close, then the
  // preferences are written.
  void Quit(CApplication& application) {
    ASSERT_TRUE(application.Modules().CanCloseAll());
    DeleteAppSingletons(m_singletons);
    QApplication::processEvents();
  }
  static CConsoleWin* FindConsole(CApplication& application) {
    // Searches the first flow only and returns its first console, or null, which the callers
    // assert against.
    const CModuleChain& chain = application.Modules().Flow(0).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (auto* found = dynamic_cast<CConsoleWin*>(chain.At(position).window.get())) return found;
    }
    return nullptr;
  }
  static void Choose(CConsoleWin& console, const char* command) {
    // The item lives on the stack and belongs to no menu; it only carries the command to the
    // console for the length of this call.
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, &console).Send();
  }

  fs::path m_home;
  platform::qt::QtEventLoop m_loop;
  SAppSingletons m_singletons;
};

TEST_F(ApplicationConsoleFiles, ASavedSceneListAndTheSettingsAreBackAfterARestart) {
  const LStr show = LocationFromPath((m_home / "show.dms").string());
  {
    CApplication& application = Start();
    ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    CConsoleWin* console = FindConsole(application);
    ASSERT_NE(console, nullptr);
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    console->State().SetGroupLevel(nullptr, 0, 0, 180);
    Choose(*console, "CAppCmd_Create");
    ASSERT_EQ(console->Scenes().Count(), 1u);
    console->MasterSlider().SetValue(90);
    // With the location set first, Save has a file to write to.
    console->SetSceneFile(show);
    Choose(*console, LStdCmd_Save);
    ASSERT_TRUE(fs::exists(m_home / "show.dms"));
    EXPECT_FALSE(console->Scenes().Modified());
    // Set before Quit, which writes the preferences. 4.5 is exact in binary, so the final check
    // can compare with EXPECT_EQ.
    ConsoleLastSettings().back_time = 4.5;
    Quit(application);
  }
  // What a new process would start with.
  CConsoleWin::SavedPlace() = {};
  // These statics outlive the application object. Without the reset, the last checks would pass on
  // values left in memory even if nothing were read back.
  ConsoleLastSettings() = {};

  // Finding the key names shows only that they were written; their values are checked through the
  // second start.
  const std::string prefs = file_test::ReadFile((m_home / "config" / "quorvane" / "prefs.bin").string());
  for (const char* key : {"scenefile", "lastplace", "backtime", "selsuit"}) {
    EXPECT_NE(prefs.find(key), std::string::npos) << key;
  }

  CApplication& application = Start();
  CConsoleWin* console = FindConsole(application);
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->Scenes().Count(), 1u) << "the scene list is back from show.dms";
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle(console->Scenes().Scene(0)).GetLevels(levels, kSceneTurnSize);
  // The 180 set before Create is read at index 1 of the scene's levels; the buffer starts at zero,
  // so it can only come from the reloaded scene.
  EXPECT_EQ(levels[1], 180);
  EXPECT_EQ(console->SceneFile(), show);
  EXPECT_EQ(console->ComposedTitle().View(), "Console #1-show");
  EXPECT_TRUE(console->SceneFrame().IsVisible());
  EXPECT_EQ(console->MasterSlider().GetIntValue(), 90);
  EXPECT_EQ(ConsoleLastSettings().back_time, 4.5);
}

}  // namespace
