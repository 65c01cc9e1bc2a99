// What a cue sheet brings when the application starts again and when the
// user opens one, through the whole application on the headless loop: at a
// start the sheet named in the preferences comes back with its cues and
// settings while the modules and flows are the preferences' own; opening a
// sheet (its Open panel, the command line) applies the set-up stored in it.
// Either way the transport strip shows the sheet's delay, loop range and
// loop mode, the Follow box shows the following setting, and the sequences
// window is shown or hidden as the sheet was saved.
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/timecode/tc_ctl_frame.h"
#include "cuesheet/window/cue_seq_win.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "levels/module_registry.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/native_control_headless.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_cuesheet_restore_test {

namespace {

namespace fs = std::filesystem;
using platform::headless::HeadlessNativeControl;

HeadlessNativeControl* NativeOf(LStdCtl& control) { return static_cast<HeadlessNativeControl*>(control.Native()); }

class ApplicationCueSheetRestore : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    m_home = file_test::MakeFreshHome("quorvane-app-csr-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterCueSheetModules, RegisterLevelsModules});
    CCueSheetWin::LastFile() = LStr();
    CCueSheetWin::SavedPlace() = {};
  }
  void TearDown() override {
    platform::headless::HeadlessFilePanel().Reset();
    AppFixture::TearDown();
  }

  CApplication& Start(const std::vector<std::string>& documents = {}) {
    m_application = &CreateAppSingletons(m_singletons, m_loop);
    SendLaunchOpenCommands(&m_application->MainLoop(), documents);
    app_test::LoopTurns<platform::headless::HeadlessLoop>::AfterStart(m_loop);
    return *m_application;
  }
  // The command chosen from the menu bar of the window in front.
  bool Choose(std::string_view command) {
    LHandler* const target = MenuCommandTarget();
    RunMenuReadyPass(target);
    LMenuItem* const item = LMenuBar::Main()->FindEnabledByCommand(command);
    if (item) LMessage(LMenuItem_Selected, item, target).Send();
    m_loop.RunOnce(0);
    return item != nullptr;
  }
  // File > Open of the sheet, `path` chosen in the panel.
  void OpenThroughPanel(CCueSheetWin& sheet, const fs::path& path) {
    platform::headless::HeadlessFilePanel().SetUser(
        [path](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, path.string(), 0}; });
    sheet.SelectWindow();
    ASSERT_TRUE(Choose(LStdCmd_Open));
  }
  // The key names of the modules of every flow, in flow order.
  std::vector<std::string> ModuleKinds() const {
    std::vector<std::string> kinds;
    const CModuleMgr& modules = m_application->Modules();
    for (size_t flow = 0; flow < modules.FlowCount(); ++flow) {
      const CModuleChain& chain = modules.Flow(flow).chain;
      for (size_t i = 0; i < chain.Count(); ++i) kinds.emplace_back(chain.At(i).key_name.View());
    }
    return kinds;
  }
  // show.dmq, the project's own sheet: delay 1.5 s, loop 00:00:01:00 to
  // 00:01:00:00 looped, saved with its sequences window open and an empty
  // module set-up. A copy in the home.
  fs::path CopyShow() {
    const fs::path path = m_home / "show.dmq";
    fs::copy_file(file_test::SourcePath("tests/cuesheet/document/show.dmq"), path);
    return path;
  }
  // What the strip shows of the sheet's timing (the delay field, hidden on the
  // internal clock, holds it too), and its sequences window.
  static void ExpectShowTiming(CCueSheetWin& sheet, const std::string& how) {
    SCOPED_TRACE(how);
    CTcCtlFrame& strip = sheet.Transport().Timecode();
    EXPECT_EQ(strip.SyncOffset().GetTime(1000), 1500);
    EXPECT_EQ(strip.LoopStart().GetTime(1000), 1000);
    EXPECT_EQ(strip.LoopEnd().GetTime(1000), 60000);
    EXPECT_EQ(strip.LoopModePopup().GetSelection(), 1);
    EXPECT_EQ(strip.LoopModePopup().GetItemText(strip.LoopModePopup().GetSelection()).ToString(), "Loop Range");
    CCsSeqWin* const sequences = sheet.SequencesWindow();
    ASSERT_NE(sequences, nullptr) << "saved with the sequences window open";
    EXPECT_TRUE(sequences->Window()->IsVisible());
  }
  // The page Print hands to the desktop.
  static std::string PrintedPage(CCueSheetWin& sheet) {
    platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
    opener.Reset();
    LMenuItem print(nullptr, "", LStdCmd_Print);
    LMessage(LMenuItem_Selected, &print, &sheet).Send();
    if (opener.OpenedUrls().size() != 1) return {};
    const std::string url = opener.OpenedUrls()[0];
    opener.Reset();
    return file_test::ReadFile(LocationToPath(LStr(url.substr(7))).value_or(url.substr(7)));
  }
};

TEST_F(ApplicationCueSheetRestore, AStartKeepsThePreferencesSetUpAndOpeningASheetAppliesItsOwn) {
  const std::string monitor(ModuleTypeName(kModuleKindMonitor));
  const std::string console(ModuleTypeName(CConsoleWin::kKind));
  const fs::path path = m_home / "setup.dmq";
  {
    CApplication& application = Start();
    ASSERT_EQ(ModuleKinds(), std::vector<std::string>{monitor}) << "a first start's default module";
    CCueSheetWin& sheet = application.ShowCueSheet();
    sheet.Doc().InsertCue(&sheet, 0, CCueSheetDoc::NewCue(), false);
    ASSERT_TRUE(sheet.SaveTo(LocationFromPath(path.string())));
    StopApp();
  }
  {
    CApplication& application = Start();
    ASSERT_NE(application.CueSheet(), nullptr);
    ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    StopApp();
  }
  CApplication& application = Start();
  CCueSheetWin* sheet = application.CueSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->DocumentFile(), LocationFromPath(path.string()));
  EXPECT_EQ(sheet->Doc().CueCount(), 1u) << "the sheet's contents come back";
  EXPECT_EQ(ModuleKinds(), (std::vector<std::string>{console, monitor})) << "the set-up is the preferences'";
  EXPECT_EQ(application.Modules().FlowCount(), 1u);

  OpenThroughPanel(*sheet, path);
  EXPECT_EQ(ModuleKinds(), std::vector<std::string>{monitor}) << "File > Open applies the sheet's set-up";
  ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
  StopApp();

  Start({path.string()});
  EXPECT_EQ(ModuleKinds(), std::vector<std::string>{monitor}) << "so does a sheet named on the command line";
}

TEST_F(ApplicationCueSheetRestore, AnOpenedSheetsTimingAndSequencesWindowShowInTheWindow) {
  const fs::path path = CopyShow();
  {
    CApplication& application = Start();
    CCueSheetWin& sheet = application.ShowCueSheet();
    OpenThroughPanel(sheet, path);
    ASSERT_EQ(sheet.DocumentFile(), LocationFromPath(path.string()));
    ExpectShowTiming(sheet, "File > Open");
    // The print-out of a sheet in time mode names its loop as the strip does.
    sheet.SelectWindow();
    ASSERT_TRUE(Choose(CCsCmd_CsTime));
    const std::string page = PrintedPage(sheet);
    EXPECT_NE(page.find("<th>Loop<td>Loop Range\n<tr><th>Range<td>00:00:01:00 - 00:01:00:00"), std::string::npos)
        << page;

    // A loop mode the user picks and then undoes: the strip follows the sheet.
    ASSERT_TRUE(NativeOf(sheet.Transport().Timecode().LoopModePopup())->Choose(2));
    EXPECT_EQ(sheet.Doc().Param(kCsLoopMode), 2);
    sheet.SelectWindow();
    ASSERT_TRUE(Choose(LStdCmd_Undo));
    EXPECT_EQ(sheet.Doc().Param(kCsLoopMode), 1);
    EXPECT_EQ(sheet.Transport().Timecode().LoopModePopup().GetSelection(), 1);
    sheet.Doc().SetModified(false);

    // A sheet saved with the sequences window closed closes it.
    const fs::path closed = m_home / "closed.dmq";
    {
      CCueSheetDoc bare;
      ASSERT_EQ(SaveCueSheet(LocationFromPath(closed.string()), bare), 0u);
    }
    OpenThroughPanel(sheet, closed);
    ASSERT_EQ(sheet.DocumentFile(), LocationFromPath(closed.string()));
    ASSERT_NE(sheet.SequencesWindow(), nullptr);
    EXPECT_FALSE(sheet.SequencesWindow()->Window()->IsVisible());
    StopApp();
  }
  CApplication& application = Start({path.string()});
  ASSERT_NE(application.CueSheet(), nullptr);
  ExpectShowTiming(*application.CueSheet(), "the command line");
}

TEST_F(ApplicationCueSheetRestore, ARestoredSheetShowsItsTimingAndTheFollowBoxAsLeft) {
  const fs::path path = CopyShow();
  {
    CApplication& application = Start({path.string()});
    CCueSheetWin* sheet = application.CueSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->SelectWindow();
    ASSERT_TRUE(Choose(CCsCmd_CsTime));
    ASSERT_NE(NativeOf(sheet->Transport().Check()), nullptr);
    ASSERT_TRUE(NativeOf(sheet->Transport().Check())->Click()) << "the user ticks Follow";
    ASSERT_EQ(sheet->Doc().Param(kCsFollowing), 1);
    StopApp();
  }
  CApplication& application = Start();
  CCueSheetWin* sheet = application.CueSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->DocumentFile(), LocationFromPath(path.string()));
  ExpectShowTiming(*sheet, "a restart");
  EXPECT_EQ(sheet->Doc().Param(kCsFollowing), 1);
  EXPECT_TRUE(sheet->Transport().Check().IsChecked()) << "the box shows that following is on";
}

}  // namespace

}  // namespace application_cuesheet_restore_test
