// The Recorder in the application: File > Add Module offers it, its family
// group and its recording survive a restart, a recording offered to the
// application opens in it, and in a flow between a Test
// module and a Monitor it records the Test module's changing level on the
// injected clock and plays the changes back in order with their timing.
#include "app/application.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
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
#include "tests/app/recorder_in_flow.h"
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

// Test module -> Recorder -> Monitor on the injected clock, the Recorder's
// save-changes question answered with Save.
using recorder_flow_test::ExpectPlayed;
using recorder_flow_test::Timed;

class RecorderInFlow : public recorder_flow_test::RecorderInFlow {
 protected:
  void SetUp() override { BuildFlow(&MakeSavingRecorder); }
  // Records `ms` milliseconds, the Test module sending `level_at(step)` at
  // the start of each step of `every` ms, then stops and lets the files
  // settle; `sent` gets each level with its time from the recording's start.
  template <typename LevelAt>
  void Record(uint32_t ms, uint32_t every, LevelAt level_at, Timed& sent) {
    Press(recorder->RecordButton());
    Tick();
    ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
    const int64_t start = Driver().CurrentTime();
    for (uint32_t t = 0; t < ms; ++t) {
      if (t % every == 0) {
        const auto level = static_cast<uint8_t>(level_at(t / every));
        Send(level);
        sent.push_back({Driver().CurrentTime() - start, level});
      }
      Tick();
    }
    Press(recorder->StopButton());
    for (int i = 0; i < 50; ++i) Tick();
  }
  // Plays `which` from where it stands for `ms` milliseconds, then stops it;
  // each level the Monitor showed, with the time from the start of playback
  // it first showed it.
  Timed Play(CRecorderWin& which, uint32_t ms) {
    {
      LHostLock lock(host);
      seen = -1;
    }
    LMessage(LStdCtl_Selected, &which.PlayButton(), &which).Send();
    const int64_t play_start = which.Driver().CurrentTime();
    Timed played;
    for (uint32_t t = 0; t < ms; ++t) {
      Tick();
      const int now = Seen();
      if (now >= 0 && (played.empty() || played.back().second != now)) {
        played.push_back({which.Driver().CurrentTime() - play_start, now});
      }
    }
    which.RunOp("stop");
    Tick();
    return played;
  }
};

TEST_F(RecorderInFlow, RecordsTheTestModulesLevelsAndPlaysThemBackInTime) {
  // Three seconds: a new level every 250 ms, recorded.
  CRecDriver& driver = recorder->Driver();
  Timed sent;
  ASSERT_NO_FATAL_FAILURE(Record(3000, 250, [](uint32_t step) { return 10 + 20 * step; }, sent));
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
  Press(recorder->RewindButton());
  Tick();
  ASSERT_NO_FATAL_FAILURE(ExpectPlayed(Play(*recorder, 3200), sent));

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
  Timed sent;
  ASSERT_NO_FATAL_FAILURE(Record(10000, 100, [](uint32_t step) { return 1 + step % 2 * 100 + step; }, sent));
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
  ASSERT_NO_FATAL_FAILURE(ExpectPlayed(Play(*reopened, 10200), sent));
  std::remove(saved.c_str());
}

}  // namespace

}  // namespace application_recorder_test
