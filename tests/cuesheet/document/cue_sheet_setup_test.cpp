// The module setup inside a cue sheet, with a real Console: its chunks are
// read knowing where the sheet lies, so a scene file that moved along with
// the sheet is found beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/persist/scene_file.h"
#include "console/window/console_win.h"
#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "tests/support/console_win_support.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_setup_test {

namespace {

class CueSheetSetup : public window_support::WindowTest {
 protected:
  void SetUp() override {
    console_win_test::StartFresh();
    RegisterModuleKind(CConsoleWin::kKind, &CConsoleWin::Make);
  }
  void TearDown() override {
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  static CConsoleWin* Console(CModuleMgr& manager) {
    if (manager.FlowCount() == 0 || manager.Flow(0).chain.Count() == 0) return nullptr;
    return dynamic_cast<CConsoleWin*>(manager.Flow(0).chain.At(0).window.get());
  }

  engine_test::ManualHost host;
  file_test::TempTree tree;
};

TEST_F(CueSheetSetup, ASheetMovedWithItsSceneFileReopensWithTheConsolesSceneFile) {
  std::filesystem::create_directories(tree.Path("show"));
  {
    CModuleMgr manager{nullptr, &host};
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_GE(manager.AddModule(0, CConsoleWin::kKind, "Stage", 0, nullptr, false), 0);
    CConsoleWin* console = Console(manager);
    ASSERT_NE(console, nullptr);
    console->Scenes().SetName(nullptr, static_cast<uint32_t>(console->Scenes().AppendNew(nullptr)), "Wash");
    ASSERT_EQ(SaveSceneFile(tree.Location("show/stage.dms"), console->Scenes(), 0, nullptr), 0u);
    console->SetSceneFile(tree.Location("show/stage.dms"));
    CCueSheetDoc doc(&manager);
    ASSERT_EQ(SaveCueSheet(tree.Location("show/show.dmq"), doc), 0u);
    manager.RemoveAllFlows();
  }
  std::filesystem::rename(tree.Path("show"), tree.Path("moved"));

  CModuleMgr manager{nullptr, &host};
  CCueSheetDoc doc(&manager);
  ASSERT_TRUE(LoadCueSheet(tree.Location("moved/show.dmq"), doc));
  CConsoleWin* console = Console(manager);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->SceneFile(), tree.Location("moved/stage.dms"));
  ASSERT_EQ(console->Scenes().Count(), 1u);
  EXPECT_EQ(console->Scenes().Scene(0)->GetString(kScnName).ToString(), "Wash");
  EXPECT_TRUE(manager.ReadingDocument().IsEmpty());
  manager.RemoveAllFlows();
}

}  // namespace

}  // namespace cue_sheet_setup_test
