// The cue sheet through the application on the headless loop: Window > Cue
// Sheet makes it and its close command deletes it, a ".dmq" named on the
// command line opens there (and not in a module), the sheet comes back after
// a restart from its preferences and saves the same bytes, the quit check
// asks about unsaved changes first, and locked cue sheet windows leave the
// application few commands.
#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/flow_chart_win.h"
#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_cuesheet_test {

namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode, so line ends are not translated and two results can be compared
// byte for byte. A file that cannot be opened gives an empty string and no error.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using app_test::VisibleSaveDialogs;

// Each test runs the application on the headless loop in a fresh home folder. A test that needs a
// restart calls Start, then StopApp, then Start again; the home stays the same in between, so
// preferences and saved sheets carry over to the second run.
class ApplicationCueSheet : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  // The last file and the saved window place are reached through static functions and outlive a
  // single application. They are emptied here so that a sheet opened by an earlier test in the
  // same process does not show up in the next one.
  void SetUp() override {
    m_home = file_test::MakeFreshHome("quorvane-app-cs-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterCueSheetModules});
    CCueSheetWin::LastFile() = LStr();
    CCueSheetWin::SavedPlace() = {};
  }

  // Builds the application, sends the open commands for the launch documents and only then turns
  // the loop, so that the documents are already waiting when start-up work runs. The returned
  // reference belongs to the singletons: do not use it after StopApp.
  CApplication& Start(const std::vector<std::string>& documents = {}) {
    m_application = &CreateAppSingletons(m_singletons, m_loop);
    SendLaunchOpenCommands(&m_application->MainLoop(), documents);
    app_test::LoopTurns<platform::headless::HeadlessLoop>::AfterStart(m_loop);
    return *m_application;
  }
  // Runs the pass that enables and disables menu items for the current target, then looks the
  // command up. Null means that the command is not enabled right now; nothing is sent.
  LMenuItem* Ready(std::string_view command) {
    RunMenuReadyPass(MenuCommandTarget());
    return LMenuBar::Main()->FindEnabledByCommand(command);
  }
  // Acts as a user picking a menu item: the same target serves the ready pass and the message, so
  // the item is sent to the handler that enabled it. A command that is not enabled is not sent and
  // gives null, which the tests assert against. The single loop turn lets work left to the loop
  // finish before the caller looks at the result.
  LMenuItem* Choose(std::string_view command) {
    LHandler* const target = MenuCommandTarget();
    RunMenuReadyPass(target);
    LMenuItem* const item = LMenuBar::Main()->FindEnabledByCommand(command);
    if (item) LMessage(LMenuItem_Selected, item, target).Send();
    m_loop.RunOnce(0);
    return item;
  }
  // A sheet of three cues, the second keyed "Q", saved as show.dmq in the home.
  fs::path SaveShow(CCueSheetWin& sheet) {
    for (int32_t i = 0; i < 3; ++i) {
      LRecPtr cue = CCueSheetDoc::NewCue();
      // Gives the cues the times 1000, 2000 and 3000. The time is set before the insertion because
      // the record is moved into the document there and the local pointer no longer owns it.
      LRecRef(cue.get()).SetI32(nullptr, kCueTime, 1000 * (i + 1));
      EXPECT_GE(sheet.Doc().InsertCue(&sheet, i, std::move(cue), false), 0);
    }
    sheet.Doc().SetCueKey(&sheet, 1, "Q");
    const fs::path path = m_home / "show.dmq";
    // Saving also makes this path the sheet's own file, which later saves without a path rely on.
    EXPECT_TRUE(sheet.SaveTo(LocationFromPath(path.string())));
    return path;
  }
};

TEST_F(ApplicationCueSheet, WindowMenuMakesTheSheetAndItsCloseCommandDeletesIt) {
  CApplication& application = Start();
  EXPECT_EQ(application.CueSheet(), nullptr) << "none at start";
  ASSERT_NE(Choose(CAppCmd_CsWin), nullptr);
  ASSERT_NE(application.CueSheet(), nullptr);
  // Asking for the window after null gives the first one in the order, the front window.
  EXPECT_EQ(LWindow::NextInOrder(nullptr), application.CueSheet()->Window()) << "in front";
  EXPECT_EQ(application.CueSheet()->Window()->GetTitle().ToString(), "untitled.dmq -Cue Sheet");
  ASSERT_NE(Choose(LStdCmd_Close), nullptr);
  EXPECT_EQ(application.CueSheet(), nullptr);
  EXPECT_TRUE(application.FlowChart()->Window()->IsVisible()) << "nothing else closes";
}

TEST_F(ApplicationCueSheet, ASheetComesBackAfterARestartAndSavesTheSameBytes) {
  fs::path path;
  std::string first;
  {
    CApplication& application = Start();
    CCueSheetWin& sheet = application.ShowCueSheet();
    path = SaveShow(sheet);
    // The bytes are taken before the time mode changes below, so they describe the sheet exactly
    // as SaveShow wrote it.
    first = Bytes(path);
    // Changed after the save and never written to show.dmq. When the mode is 1 again after the
    // restart, it can only have come from the preferences.
    sheet.Doc().SetParam(nullptr, kCsTimeMode, 1);
    // Stopping writes the preferences that the next block reads. The application and sheet
    // references above end with this scope, as both objects are gone.
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    // Opened with find only, so the node is not created by looking for it and IsOpen shows that
    // the application wrote it.
    LPrefNode node(file.Store(), kCueSheetPrefNode, LPrefOpen::kFindOnly);
    ASSERT_TRUE(node.IsOpen()) << "the window's keys are written";
    LStr stored;
    node.GetString("cuesheetfile", stored);
    EXPECT_EQ(stored, LocationFromPath(path.string()));
  }
  CApplication& application = Start();
  CCueSheetWin* sheet = application.CueSheet();
  ASSERT_NE(sheet, nullptr) << "the preferences make the window again";
  EXPECT_EQ(sheet->DocumentFile(), LocationFromPath(path.string()));
  ASSERT_EQ(sheet->Doc().CueCount(), 3u);
  EXPECT_EQ(std::string(sheet->Doc().CueAt(1)->GetString(kCueKey).View()), "Q");
  EXPECT_EQ(sheet->Doc().Param(kCsTimeMode), 1);
  EXPECT_EQ(application.Modules().FlowCount(), 1u) << "the stored flows are not added to the sheet's";
  // Saves without being given a path, so the file remembered from the preferences must be the one
  // written. Equal bytes also show that the restored time mode does not alter the file.
  ASSERT_TRUE(sheet->SaveDocument());
  EXPECT_EQ(Bytes(path), first) << "saved again, byte for byte";
}

TEST_F(ApplicationCueSheet, ADocumentNamedOnTheCommandLineOpensInTheSheet) {
  fs::path path;
  {
    CApplication& application = Start();
    path = SaveShow(application.ShowCueSheet());
    // The window is closed before the application stops, so the sheet found after the restart
    // comes from the document named at launch and not from a window left open at exit.
    Choose(LStdCmd_Close);
    ASSERT_EQ(application.CueSheet(), nullptr);
    StopApp();
  }
  CApplication& application = Start({path.string()});
  CCueSheetWin* sheet = application.CueSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Doc().CueCount(), 3u);
  EXPECT_EQ(sheet->Window()->GetTitle().ToString(), "show.dmq -Cue Sheet");
  EXPECT_EQ(LWindow::NextInOrder(nullptr), sheet->Window());
}

TEST_F(ApplicationCueSheet, ASheetSavedWithoutModulesStillLeavesAFlowToAddTo) {
  const fs::path path = m_home / "bare.dmq";
  {
    CCueSheetDoc bare;  // no module manager: its setup is empty
    bare.InsertCue(nullptr, 0, CCueSheetDoc::NewCue(), false);
    ASSERT_EQ(SaveCueSheet(LocationFromPath(path.string()), bare), 0u);
  }
  CApplication& application = Start({path.string()});
  ASSERT_NE(application.CueSheet(), nullptr);
  EXPECT_EQ(application.CueSheet()->Doc().CueCount(), 1u);
  // The file brings no flow of its own, yet one must exist after loading, since the module added
  // next needs a flow to go into.
  EXPECT_EQ(application.Modules().FlowCount(), 1u);
  EXPECT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
}

TEST_F(ApplicationCueSheet, QuittingWithAnUnsavedSheetAsksAndCancelKeepsItRunning) {
  CApplication& application = Start();
  CCueSheetWin& sheet = application.ShowCueSheet();
  sheet.Doc().InsertCue(&sheet, 0, CCueSheetDoc::NewCue(), false);
  ASSERT_TRUE(sheet.Doc().Modified());
  size_t asked = 0;
  // RequestQuit does not return while its question is up, so the answer has to come from a timer
  // that the loop runs meanwhile. Counting the dialogs shows that the question came up exactly
  // once.
  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([&] {
    const std::vector<CSaveChangesDialog*> dialogs = VisibleSaveDialogs();
    asked += dialogs.size();
    for (CSaveChangesDialog* dialog : dialogs) dialog->SetResult(LModalDialog::kResultEscape);
  });
  // Armed before the quit request, because nothing after that call runs until the question is
  // answered.
  answer->Arm(0);
  EXPECT_FALSE(application.MainLoop().RequestQuit()) << "Cancel keeps the application running";
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(application.CueSheet(), &sheet);
  EXPECT_TRUE(sheet.Doc().Modified());
  // Clears the unsaved state so that taking the application down does not ask again with nobody
  // there to answer.
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheet, AStopSignalWritesTheUnsavedSheetBesideThePreferences) {
  std::vector<std::string> log;
  // The sink keeps a reference to the local log, so it is taken out again before the test ends.
  SetLogSinkForTesting([&](std::string_view line) { log.emplace_back(line); });
  int end_status = -1;
  // The process end hook is a lambda without captures, so it reaches the local status through this
  // static pointer. The status starts at -1, which tells a hook that was never called from one
  // called with 0.
  static int* g_end = nullptr;
  g_end = &end_status;
  // Records the status instead of ending the process, so the test goes on after the second signal.
  CApplication::SetProcessEndForTesting([](int status) { *g_end = status; });
  CApplication& application = Start();
  CCueSheetWin& sheet = application.ShowCueSheet();
  for (int32_t i = 0; i < 2; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, 1000 * (i + 1));
    ASSERT_GE(sheet.Doc().InsertCue(&sheet, i, std::move(cue), false), 0);
  }
  sheet.Doc().SetCueKey(&sheet, 1, "Q");
  ASSERT_TRUE(sheet.Doc().Modified());
  const fs::path copy = m_home / "config" / "quorvane" / "Recovered Cue Sheet.dmq";
  // The first signal's save question is up: the copy is on disk already,
  // and the second signal ends the process.
  bool on_disk_while_asking = false;
  // Runs while the first StopBySignal waits in its save question. Since the replaced process end
  // returns, the dialog must still be cancelled here, or the first call would never come back.
  std::unique_ptr<platform::WakeTimer> second = m_loop.CreateWakeTimer([&] {
    on_disk_while_asking = fs::exists(copy);
    application.StopBySignal();
    for (CSaveChangesDialog* dialog : VisibleSaveDialogs()) dialog->SetResult(LModalDialog::kResultEscape);
  });
  second->Arm(0);
  application.StopBySignal();
  CApplication::SetProcessEndForTesting(nullptr);
  SetLogSinkForTesting({});
  EXPECT_TRUE(on_disk_while_asking) << "no recovery copy of the sheet while the question was up";
  EXPECT_EQ(end_status, 0);
  const std::string named = "written to " + copy.string();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.ends_with(named); }))
      << testing::PrintToString(log);
  CCueSheetDoc recovered;
  ASSERT_TRUE(LoadCueSheet(LocationFromPath(copy.string()), recovered));
  ASSERT_EQ(recovered.CueCount(), 2u);
  EXPECT_EQ(std::string(recovered.CueAt(1)->GetString(kCueKey).View()), "Q");
  // Writing the recovery copy must not make it the sheet's file, or a later save would go there.
  EXPECT_EQ(sheet.Window()->GetTitle().ToString(), "untitled.dmq -Cue Sheet") << "the title stays the sheet's";
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheet, SaveAtTheCloseQuestionWritesANamedSheetInPlace) {
  CApplication& application = Start();
  CCueSheetWin& sheet = application.ShowCueSheet();
  const fs::path path = SaveShow(sheet);
  // Index 3 is just past the cues 0 to 2, so the sheet grows to the four cues expected in the file
  // below.
  sheet.Doc().InsertCue(&sheet, 3, CCueSheetDoc::NewCue(), false);
  ASSERT_TRUE(sheet.Doc().Modified());
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  panel.Reset();  // no user: a panel would be cancelled
  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([&] {
    for (CSaveChangesDialog* dialog : VisibleSaveDialogs()) dialog->SetResult(LModalDialog::kResultDefault);
  });
  // The close command asks its question inside Choose, so the answer is armed first.
  answer->Arm(0);
  ASSERT_NE(Choose(LStdCmd_Close), nullptr);
  EXPECT_EQ(panel.Requests().size(), 0u) << "Save asked where to save a sheet that has a file";
  EXPECT_EQ(application.CueSheet(), nullptr) << "the saved sheet closes";
  CCueSheetDoc saved;
  ASSERT_TRUE(LoadCueSheet(LocationFromPath(path.string()), saved));
  EXPECT_EQ(saved.CueCount(), 4u);
  panel.Reset();
}

TEST_F(ApplicationCueSheet, OpenReadsTheChosenSheetAndAFileOfNoKnownKindChangesNothing) {
  CApplication& application = Start();
  CCueSheetWin& sheet = application.ShowCueSheet();
  const fs::path path = SaveShow(sheet);
  // Emptying the sheet means that three cues afterwards must have been read from the file.
  // Clearing the modified state keeps Open from asking about unsaved changes.
  sheet.Doc().ClearCues();
  sheet.Doc().SetModified(false);
  const fs::path junk = m_home / "notes.txt";
  std::ofstream(junk, std::ios::binary) << "neither a cue sheet nor scenes";
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  fs::path chosen = path;
  // The answer refers to the variable chosen, so assigning another path to it changes what the
  // next panel returns.
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, chosen.string(), 0}; });
  LMenuItem open(nullptr, "", LStdCmd_Open);
  LMessage(LMenuItem_Selected, &open, &sheet).Send();
  EXPECT_EQ(panel.Requests().size(), 1u);
  EXPECT_EQ(sheet.Doc().CueCount(), 3u);
  EXPECT_EQ(sheet.DocumentFile(), LocationFromPath(path.string()));

  chosen = junk;
  LMessage(LMenuItem_Selected, &open, &sheet).Send();
  EXPECT_EQ(panel.Requests().size(), 2u);
  EXPECT_EQ(sheet.Doc().CueCount(), 3u) << "the sheet stays as it was";
  EXPECT_EQ(sheet.DocumentFile(), LocationFromPath(path.string()));
  // Drops the panel's user, which refers to locals of this test.
  panel.Reset();
}

TEST_F(ApplicationCueSheet, LockedSheetWindowsLeaveOnlyQuittingEnabled) {
  CApplication& application = Start();
  CCueSheetWin& sheet = application.ShowCueSheet();
  // Checked before locking, so that the null results below are due to the lock and not to a
  // command that was disabled anyway.
  EXPECT_NE(Ready(CAppCmd_FlowWin), nullptr);
  sheet.SetLockWindows(true);
  EXPECT_EQ(Ready(CAppCmd_FlowWin), nullptr);
  EXPECT_EQ(Ready(CAppCmd_CsWin), nullptr);
  EXPECT_NE(Ready(LStdCmd_Quit), nullptr);
  sheet.SetLockWindows(false);
  EXPECT_NE(Ready(CAppCmd_FlowWin), nullptr);
}

}  // namespace

}  // namespace application_cuesheet_test
