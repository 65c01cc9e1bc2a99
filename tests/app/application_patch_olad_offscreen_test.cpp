// test-labels: interop
// A Patch bay in the application, read by a real Art-Net peer: the chain
// Test (channel 3 at 200, ten frames a second) -> Patch bay -> Art-Net
// (sending universe 1) runs in-process offscreen with a fresh home, and
// olad, in a namespace of its own behind lan0 (tests/remote/olad/olad-ns.sh:
// its Art-Net input port takes universe 1 into its universe 1), reports the
// levels it receives through its web server. Unpatched, olad sees 200 on
// channel 3; after "1-4 / 11" in the command line it sees 200 on channel 13
// and 0 on channel 3; Straight Through brings channel 3 back.
// olad takes lan1 into a namespace of its own, which no other check may
// see, so the test runs itself again inside a fresh tools/isolated
// namespace.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "platform/qt/qt_event_loop.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "tests/support/file_support.h"
#include "tests/support/gcc_string_warnings.h"
#include "tests/support/wire_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_patch_olad_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSandboxVariable[] = "QUORVANE_PATCH_OLAD_SANDBOX";
constexpr uint32_t kUniverse = 1;  // olad's Art-Net input port takes universe 1

std::string SourceDir() {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  return root ? root : ".";
}

class PatchBayOlad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Sandboxed()) return;
    m_work = file_test::MakeFreshHome("quorvane-patch-olad-");
    RegisterLevelsModules();
    RegisterRemoteModules();
    RegisterSequencingModules();
    AddAppResourceSources(DefaultResChain());
  }
  void TearDown() override {
    if (!Sandboxed()) return;
    if (m_started) DeleteAppSingletons(m_singletons);
    QApplication::processEvents();
    m_olad.Stop();
    CArtNetWin::AnyPort() = false;
    fs::remove_all(m_work);
  }
  static bool Sandboxed() {
    const char* value = std::getenv(kSandboxVariable);
    return value && std::string(value) == "1";
  }
  // Runs the application's loop a turn at a time until `done` or `seconds`.
  bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      m_loop.RunOnce(25);
      if (done()) return true;
    }
    return done();
  }
  fs::path m_work;
  platform::qt::QtEventLoop m_loop;
  SAppSingletons m_singletons;
  bool m_started = false;
  wire_test::Olad m_olad;
};

TEST_F(PatchBayOlad, OladReceivesThePatchedLevels) {
  if (!Sandboxed()) {
    if (!wire_test::Have("olad")) GTEST_SKIP() << "olad is not installed";
    // Again in a namespace of its own, where olad may take lan1.
    QV_GCC12_STRING_MOVE_WARNINGS_OFF
    const std::string command = std::string(kSandboxVariable) + "=1 QUORVANE_ISOLATED= " + SourceDir() +
                                "/tools/isolated " + fs::read_symlink("/proc/self/exe").string() +
                                " --gtest_filter=PatchBayOlad.*";
    QV_GCC12_STRING_MOVE_WARNINGS_ON
    ASSERT_EQ(std::system(command.c_str()), 0);
    return;
  }
  ASSERT_TRUE(m_olad.Start());

  CApplication& application = CreateAppSingletons(m_singletons, m_loop);
  m_started = true;
  SendLaunchOpenCommands(&application.MainLoop(), {});
  QApplication::processEvents();
  CModuleMgr& modules = application.Modules();
  CModuleWin* made = nullptr;
  ASSERT_GE(modules.AddModule(0, CTestWin::kKind, {}, 0, &made, true), 0);
  auto* test = dynamic_cast<CTestWin*>(made);
  ASSERT_GE(modules.AddModule(0, CPatchBayWin::kKind, {}, 0, &made, true), 0);
  auto* bay = dynamic_cast<CPatchBayWin*>(made);
  ASSERT_GE(modules.AddModule(0, CArtNetWin::kKind, {}, 0, &made, true), 0);
  auto* artnet = dynamic_cast<CArtNetWin*>(made);
  ASSERT_TRUE(test && bay && artnet);
  artnet->SetUniverse(kUniverse);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();
  test->FieldAt(CTestWin::kChannel).SetValue(3);
  test->FieldAt(CTestWin::kLevel).SetValue(200);
  test->FieldAt(CTestWin::kRate).SetValue(10);
  test->Apply();

  // Channels 1 to 14 as olad has them.
  auto levels = [&] { return m_olad.Levels(kUniverse, 14); };
  EXPECT_TRUE(PumpUntil([&] { return levels() == "0 0 200 0 0 0 0 0 0 0 0 0 0 0"; }, 20)) << levels();

  ASSERT_TRUE(bay->RunCommandLine("1-4 / 11"));
  EXPECT_TRUE(PumpUntil([&] { return levels() == "0 0 0 0 0 0 0 0 0 0 0 0 200 0"; })) << levels();

  LMenuItem straight(nullptr, "", "CPBayCmd_Strght");
  LMessage(LMenuItem_Selected, &straight, bay).Send();
  EXPECT_TRUE(PumpUntil([&] { return levels() == "0 0 200 0 0 0 0 0 0 0 0 0 0 0"; })) << levels();
}

}  // namespace

}  // namespace application_patch_olad_offscreen_test
