// The Colors module as a user reaches it. In the application, started
// in-process on the headless platform with a fresh preferences folder:
// File > Add Module offers it, and its channel and the family group
// "colors" survive a restart. In a flow with a Monitor behind it, on the
// injected clock: five frames spread evenly, the selected frame's value on
// channel 7, the frames saved as the golden text in the user's "Color
// Changer" folder and opened again, and a colour picked in the panel its
// button opens landing, rounded, on that row.
#include "app/application.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/colors/colors_win.h"
#include "levels/module_registry.h"
#include "platform/headless/color_panel_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_colors_test {

namespace {

constexpr uint32_t kTurnMs = 23;

class ApplicationColors : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-colors-");
    app_test::RegisterForApp({RegisterLevelsModules});
    CColorsWin::LastChannel() = 0;
  }
  void TearDown() override {
    AppFixture::TearDown();
    CColorsWin::LastChannel() = 0;
  }
};

TEST_F(ApplicationColors, AddModuleOffersItAndItsChannelAndGroupSurviveARestart) {
  {
    CApplication& application = StartApp();
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddColors");
    ASSERT_NE(add, nullptr) << "File > Add Module > Colors is enabled";
    LMessage(LMenuItem_Selected, add, &application).Send();
    CColorsWin* colors = FindWindow<CColorsWin>(application);
    ASSERT_NE(colors, nullptr);
    colors->ChannelField().SetValue(7);
    LMessage(CNumVol_Fix, &colors->ChannelField(), colors->ChannelField().Parent()).Send();
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "colors", LPrefOpen::kFindOnly);
    ASSERT_TRUE(group.IsOpen()) << "the family group is written";
    EXPECT_EQ(group.GetInt("lastchannel", -1), 7);
    file.Close();
  }
  CColorsWin::LastChannel() = 0;
  CApplication& application = StartApp();
  EXPECT_EQ(CColorsWin::LastChannel(), 7u) << "the family group is read";
  CColorsWin* colors = FindWindow<CColorsWin>(application);
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->ChannelField().GetValue(), 7.0f);
}

class ColorsInFlow : public window_support::WindowTest {
 protected:
  void SetUp() override {
    env.Set("XDG_DATA_HOME", tree.Root());
    CColorsWin::LastChannel() = 0;
    platform::headless::HeadlessFilePanel().Reset();
    platform::headless::HeadlessColorPanel().Reset();
    RegisterLevelsModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CColorsWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 1);
    colors = static_cast<CColorsWin*>(manager.Flow(0).chain.At(0).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(1).driver.get());
    ASSERT_TRUE(monitor->AddListener({&seen, [](void* context, CDmxFrame& frame) {
                                        *static_cast<int*>(context) = frame.Length() > 7 ? frame.LevelAt(7) : -1;
                                      }}));
  }
  void TearDown() override {
    monitor->RemoveListener({&seen, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    platform::headless::HeadlessFilePanel().Reset();
    platform::headless::HeadlessColorPanel().Reset();
    CColorsWin::LastChannel() = 0;
    window_support::WindowTest::TearDown();
  }
  void Turns(uint32_t count) {
    for (uint32_t turn = 0; turn < count; ++turn) {
      host.Advance(kTurnMs);
      host.DeliverEvents();
      module_test::RunDueTimers();
    }
  }
  int Seen() {
    Turns(4);
    LHostLock lock(host);
    return seen;
  }
  void Fix(CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }
  void Command(const char* id) {
    LMenu menu(nullptr, "Colors");
    LMenuItem item(&menu, "Item", id);
    colors->Handle(LMessage(LMenuItem_Selected, &item, colors));
  }
  std::vector<uint8_t> Values() const {
    std::vector<uint8_t> values;
    for (const SColorFrame& frame : colors->Frames().Frames()) values.push_back(frame.value);
    return values;
  }

  file_test::TempTree tree;
  file_test::ScopedEnv env;
  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  CColorsWin* colors = nullptr;
  CMonDriver* monitor = nullptr;
  int seen = -2;
};

TEST_F(ColorsInFlow, SpreadSelectSaveReopenAndPickAColour) {
  // Five frames spread evenly; the Monitor sees the selected one on channel 7.
  Fix(colors->CountField(), 5);
  Command(CColorsWin::kSpreadCommand);
  EXPECT_EQ(Values(), (std::vector<uint8_t>{0, 64, 128, 191, 255}));
  Fix(colors->ChannelField(), 7);
  EXPECT_NE(Seen(), 191) << "nothing selected: the channel passes untouched";
  colors->List().SelectRow(3);
  EXPECT_EQ(Seen(), 191);
  colors->List().SelectRow(4);
  EXPECT_EQ(Seen(), 255);

  // Saved as the golden text into the user's folder, then opened again.
  const std::vector<SColorFrame> wheel = {
      {"Blue", 191, {0x00, 0x40, 0xff}},
      {"Open", 0, {0xff, 0xff, 0xff}},
      {"Red \"deep\" \\1", 64, {0xe0, 0x10, 0x0a}},
      {"Green", 128, {0x00, 0xc0, 0x30}},
  };
  colors->Frames().SetFrames(colors, wheel);
  const std::string path = tree.Path("quorvane/Addition/Equipments/Color Changer/Wheel");
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    return platform::FilePanelAnswer{true, path, 0};
  });
  Command(LStdCmd_SaveAs);
  EXPECT_EQ(file_test::ReadFile(path), file_test::ReadSourceFile("tests/levels/colors/color_changer_golden.txt"));
  colors->Frames().SetCount(nullptr, 2);
  ASSERT_TRUE(colors->OpenDocument(LocationFromPath(path)));
  std::vector<uint8_t> values = Values();
  EXPECT_EQ(values, (std::vector<uint8_t>{0, 64, 128, 191})) << "the frames come back in value order";
  EXPECT_EQ(colors->Frames().Frames()[2].name, "Green");

  // The colour button opens the panel; a picked colour lands on its row.
  CColorFrameList& list = colors->List();
  list.FocusCellAt({0, 1});
  CCellListPane::CellRef ref(list, {0, 1}, true);
  ASSERT_TRUE(ref.IsLive());
  auto& cell = *static_cast<CColorFrameCell*>(ref.Frame());
  LMessage(CColorBtn_rSelected, &cell.Color(), &cell).Send();
  auto& panel = platform::headless::HeadlessColorPanel();
  ASSERT_TRUE(panel.IsVisible());
  panel.Pick({0.25f, 0.75f, 0.5f, 1.0f});
  EXPECT_EQ(colors->Frames().Frames()[1].rgb, (std::array<uint8_t, 3>{64, 191, 128}));
  EXPECT_EQ(Seen(), 64) << "the focused row is selected and sent";
}

}  // namespace

}  // namespace application_colors_test
