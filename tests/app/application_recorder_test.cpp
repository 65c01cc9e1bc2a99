// The Recorder in the application: File > Add Module offers it, its family
// group and its recording survive a restart, a recording offered to the
// application opens in it, and in a flow between a Test
// module and a Monitor it records the Test module's changing level on the
// injected clock and plays the changes back in order with their timing.
#include "app/application.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/main_loop.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/module_registry.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_test {

namespace {

class ApplicationRecorder : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-recorder-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterSequencingModules});
  }
};

TEST_F(ApplicationRecorder, AddModuleOffersItAndItsRecordingAndGroupSurviveARestart) {
  const std::string sample = file_test::ReadSourceFile("tests/sequencing/recorder/chase_10s.dmx");
  const LStr document = LocationFromPath((m_home / "take.dmx").string());
  {
    CApplication& application = StartApp();
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddRec");
    ASSERT_NE(add, nullptr) << "File > Add Module > Recorder is enabled";
    LMessage(LMenuItem_Selected, add, &application).Send();
    CRecorderWin* recorder = FindWindow<CRecorderWin>(application);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->ComposedTitle().View(), "Recorder #1");
    {
      std::ofstream(m_home / "take.dmx", std::ios::binary) << sample;
    }
    // A recording offered to the application opens in the flow's Recorder.
    application.OpenFile(document);
    ASSERT_EQ(recorder->DocumentLocation().View(), document.View());
    EXPECT_TRUE(recorder->Driver().HasRecording());
    // Its menu plays and stops the recording; File offers Open and Save As.
    RunMenuReadyPass(recorder);
    for (const char* command : {LStdCmd_Open, LStdCmd_SaveAs}) {
      EXPECT_NE(LMenuBar::Main()->FindEnabledByCommand(command), nullptr) << command;
    }
    LMenuItem* play = LMenuBar::Main()->FindEnabledByCommand(CRecorderWin::kCmdPlay);
    ASSERT_NE(play, nullptr) << "Recorder > Play is enabled";
    LMessage(LMenuItem_Selected, play, recorder).Send();
    EXPECT_NE(recorder->Driver().PlayState(), CRecDriver::EPlay::kStopped);
    LMenuItem* control_all = LMenuBar::Main()->FindEnabledByCommand(CRecorderWin::kCmdControlAll);
    ASSERT_NE(control_all, nullptr) << "Recorder > Control All is enabled";
    LMessage(LMenuItem_Selected, control_all, recorder).Send();
    EXPECT_TRUE(recorder->ControlAll());
    LMenuItem* stop = LMenuBar::Main()->FindEnabledByCommand(CRecorderWin::kCmdStop);
    ASSERT_NE(stop, nullptr);
    LMessage(LMenuItem_Selected, stop, recorder).Send();
    EXPECT_EQ(recorder->Driver().PlayState(), CRecDriver::EPlay::kStopped);
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "rec", LPrefOpen::kFindOnly);
    ASSERT_TRUE(group.IsOpen()) << "the family group is written";
    std::array<int32_t, 4> place{};
    EXPECT_TRUE(group.GetRect("lastplace", place));
    file.Close();
  }
  CApplication& application = StartApp();
  CRecorderWin* recorder = FindWindow<CRecorderWin>(application);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->DocumentLocation().View(), document.View());
  EXPECT_TRUE(recorder->Driver().HasRecording());
  EXPECT_TRUE(recorder->ControlAll());
}

// The Recorder, its save-changes question answered with Save.
class SavingRecorder final : public CRecorderWin {
 public:
  using CRecorderWin::CRecorderWin;
  uint32_t AskSaveChanges(std::string_view, uint32_t) override { return CSaveChangesDialog::kAnswerSave; }
};

bool MakeSavingRecorder(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CRecDriver>(&args.manager, args.host, &args.manager.SyncSources());
  parts.window = std::make_unique<SavingRecorder>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

// A file's bytes, or "" when it cannot be read.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Test module -> Recorder -> Monitor on the injected clock.
class RecorderInFlow : public window_support::WindowTest {
 protected:
  static constexpr uint32_t kChannel = 5;

  void SetUp() override {
    RegisterLevelsModules();
    RegisterSequencingModules();
    RegisterModuleKind(CRecorderWin::kKind, &MakeSavingRecorder);
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CTestWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, CRecorderWin::kKind, "", 0, nullptr, false), 1);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 2);
    test = static_cast<CTestWin*>(manager.Flow(0).chain.At(0).window.get());
    recorder = static_cast<CRecorderWin*>(manager.Flow(0).chain.At(1).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(2).driver.get());
    ASSERT_TRUE(monitor->AddListener({this, [](void* context, CDmxFrame& frame) {
                                        auto* self = static_cast<RecorderInFlow*>(context);
                                        self->seen = frame.LevelAt(kChannel);
                                      }}));
    test->FieldAt(CTestWin::kChannel).SetValue(kChannel);
  }
  void TearDown() override {
    monitor->RemoveListener({this, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }
  // One millisecond of the injected clock; the file transfers finish and
  // the main thread runs before the next.
  void Tick() {
    host.Advance(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      host.RunTurn();
      host.DeliverEvents();
      module_test::RunDueTimers();
      if (recorder->Driver().IsIdle() && (reopened == nullptr || reopened->Driver().IsIdle())) return;
      std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the recorder's files never settled";
  }
  // The Test module sends `level` on the channel once.
  void Send(uint8_t level) {
    test->FieldAt(CTestWin::kLevel).SetValue(level);
    test->Apply();
  }
  int Seen() {
    LHostLock lock(host);
    return seen;
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CTestWin* test = nullptr;
  CRecorderWin* recorder = nullptr;
  CRecorderWin* reopened = nullptr;  // a second Recorder, when a check adds one
  CMonDriver* monitor = nullptr;
  int seen = -1;
};

TEST_F(RecorderInFlow, RecordsTheTestModulesLevelsAndPlaysThemBackInTime) {
  // Three seconds: a new level every 250 ms, recorded.
  CRecDriver& driver = recorder->Driver();
  LMessage(LStdCtl_Selected, &recorder->RecordButton(), recorder).Send();
  Tick();
  ASSERT_EQ(driver.RecordState(), CRecDriver::ERecord::kRecording);
  const int64_t start = driver.CurrentTime();
  std::vector<std::pair<int64_t, int>> sent;
  for (uint32_t ms = 0; ms < 3000; ++ms) {
    if (ms % 250 == 0) {
      const auto level = static_cast<uint8_t>(10 + 20 * (ms / 250));
      Send(level);
      sent.push_back({driver.CurrentTime() - start, level});
    }
    Tick();
  }
  LMessage(LStdCtl_Selected, &recorder->StopButton(), recorder).Send();
  for (int i = 0; i < 50; ++i) Tick();
  ASSERT_TRUE(driver.HasRecording());
  EXPECT_TRUE(recorder->IsModified()) << "a merged pass is a change to save";
  // Undo gives back the empty recording before the pass, Redo the pass.
  ASSERT_TRUE(recorder->CanUndo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  EXPECT_FALSE(driver.HasRecording());
  EXPECT_FALSE(recorder->CanUndo());
  ASSERT_TRUE(recorder->CanRedo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  EXPECT_TRUE(driver.HasRecording());
  EXPECT_TRUE(recorder->CanUndo());

  // Played from the start: each level reaches the Monitor at its time,
  // within one 23 ms turn.
  LMessage(LStdCtl_Selected, &recorder->RewindButton(), recorder).Send();
  Tick();
  {
    LHostLock lock(host);
    seen = -1;
  }
  LMessage(LStdCtl_Selected, &recorder->PlayButton(), recorder).Send();
  const int64_t play_start = driver.CurrentTime();
  std::vector<std::pair<int64_t, int>> played;
  for (uint32_t ms = 0; ms < 3200; ++ms) {
    Tick();
    const int now = Seen();
    if (now >= 0 && (played.empty() || played.back().second != now)) {
      played.push_back({driver.CurrentTime() - play_start, now});
    }
  }
  recorder->RunOp("stop");
  Tick();
  ASSERT_EQ(played.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played[i].second, sent[i].second);
    EXPECT_NEAR(static_cast<double>(played[i].first), static_cast<double>(sent[i].first), 23.0);
  }

  // Closing the untitled, changed recording with Save goes through the save
  // panel and writes the recording; a cancelled panel keeps the window.
  ASSERT_TRUE(recorder->IsModified());
  platform::headless::HeadlessFilePanel().SetUser(
      [](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{false, "", 0}; });
  EXPECT_FALSE(recorder->CanClose());
  const std::string saved = testing::TempDir() + "recorder-in-flow-take.dmx";
  std::remove(saved.c_str());
  platform::headless::HeadlessFilePanel().SetUser(
      [&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, saved, 0}; });
  EXPECT_TRUE(recorder->CanClose());
  platform::headless::HeadlessFilePanel().SetUser({});
  std::ifstream file(saved, std::ios::binary);
  std::string head(4, '\0');
  file.read(head.data(), 4);
  EXPECT_EQ(head, "DMXF");
  EXPECT_FALSE(recorder->IsModified());

  // Changed again (Undo, then Redo of the pass) and stopped by a signal, the
  // unsaved recording goes whole into its recovery copy: the very bytes the
  // save just wrote.
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  ASSERT_TRUE(recorder->HasUnsavedDocument());
  const std::string folder = testing::TempDir() + "recorder-in-flow-recovery";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(recorder->WriteRecoveryCopy(LocationFromPath(folder)));
  EXPECT_EQ(recorder->RecoveryFileName(), "Recovered Recorder #1.dmx");
  const std::string copied = ReadWhole(folder + "/Recovered Recorder #1.dmx");
  EXPECT_GT(copied.size(), 4u);
  EXPECT_EQ(copied, ReadWhole(saved));
  std::filesystem::remove_all(folder);
  std::remove(saved.c_str());
}

TEST_F(RecorderInFlow, TenSecondsSavedAndReopenedInANewWindowPlayBackFrameByFrameInTime) {
  // Ten seconds of a level that changes every 100 ms, recorded and saved.
  CRecDriver& driver = recorder->Driver();
  LMessage(LStdCtl_Selected, &recorder->RecordButton(), recorder).Send();
  Tick();
  ASSERT_EQ(driver.RecordState(), CRecDriver::ERecord::kRecording);
  const int64_t start = driver.CurrentTime();
  std::vector<std::pair<int64_t, int>> sent;
  for (uint32_t ms = 0; ms < 10000; ++ms) {
    if (ms % 100 == 0) {
      const auto level = static_cast<uint8_t>(1 + (ms / 100) % 2 * 100 + ms / 100);
      Send(level);
      sent.push_back({driver.CurrentTime() - start, level});
    }
    Tick();
  }
  LMessage(LStdCtl_Selected, &recorder->StopButton(), recorder).Send();
  for (int i = 0; i < 50; ++i) Tick();
  const std::string saved = testing::TempDir() + "recorder-ten-seconds.dmx";
  std::remove(saved.c_str());
  ASSERT_TRUE(recorder->SaveDocumentTo(LocationFromPath(saved)));

  // A second Recorder, new behind the first, opens the file and plays it:
  // the Monitor sees every level at its time, within one 23 ms turn.
  CModuleWin* made = nullptr;
  ASSERT_EQ(manager.AddModule(0, CRecorderWin::kKind, "", 0, &made, true), 2);
  reopened = static_cast<CRecorderWin*>(made);
  ASSERT_NE(reopened, nullptr);
  ASSERT_TRUE(reopened->OpenDocument(LocationFromPath(saved)));
  for (int i = 0; i < 50; ++i) Tick();
  {
    LHostLock lock(host);
    seen = -1;
  }
  LMessage(LStdCtl_Selected, &reopened->PlayButton(), reopened).Send();
  const int64_t play_start = reopened->Driver().CurrentTime();
  std::vector<std::pair<int64_t, int>> played;
  for (uint32_t ms = 0; ms < 10200; ++ms) {
    Tick();
    const int now = Seen();
    if (now >= 0 && (played.empty() || played.back().second != now)) {
      played.push_back({reopened->Driver().CurrentTime() - play_start, now});
    }
  }
  reopened->RunOp("stop");
  Tick();
  ASSERT_EQ(played.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played[i].second, sent[i].second);
    EXPECT_NEAR(static_cast<double>(played[i].first), static_cast<double>(sent[i].first), 23.0);
  }
  std::remove(saved.c_str());
}

}  // namespace

}  // namespace application_recorder_test
