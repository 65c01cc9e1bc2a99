// Stop signals in the application, started in-process on the offscreen
// platform with a fresh profile: a MIDI map, Console scenes and a Serial
// Controller's scenes hold unsaved changes when a quit asks to save them
// (asked for by a signal, or by Quit). A signal that asks is followed by the
// preferences whole on disk while the one save-changes dialog is up; a signal
// while the question is up opens no second dialog, counts as the second,
// leaves each document's recovery copy beside the preferences (written and
// logged once), readable by its module's reader, and ends the process with
// status 0. So does a signal while another question, a message or an Open
// panel is up, one inside a nested loop of the platform that is not on the
// modal stack (a context menu, a colour panel run modal), and a signal after
// a first one whose quit was cancelled.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/persist/console_prefs.h"
#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "console/window/console_cell.h"
#include "console/window/console_list.h"
#include "console/window/console_win.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
#include "platform/panels/color_panel.h"
#include "platform/system/nested_loop.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "remote/module_registry.h"
#include "remote/serctlr/ser_ctlr_win.h"
#include "remote/serctlr/ser_scene_doc.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_stop_offscreen_test {

namespace {

namespace fs = std::filesystem;

int g_end_status = -1;  // what the process end was given; -1 while it was not called

using app_test::ChooseCommand;
using app_test::VisibleSaveDialogs;

void CancelSaveDialogs() {
  for (CSaveChangesDialog* dialog : VisibleSaveDialogs()) dialog->SetResult(LModalDialog::kResultEscape);
}

// The module kinds of flow 0 as the preferences file on disk holds them.
std::vector<std::string> StoredKinds() {
  std::vector<std::string> kinds;
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kRead);
  if (!file.IsOpen()) return kinds;
  LPrefNode flows(file.Store(), "flows", LPrefOpen::kFindOnly);
  if (!flows.IsOpen()) return kinds;
  LPrefNode flow(flows, "flow0", LPrefOpen::kFindOnly);
  if (!flow.IsOpen()) return kinds;
  LPrefNode modules(flow, "modules", LPrefOpen::kFindOnly);
  if (!modules.IsOpen()) return kinds;
  for (size_t index = 0;; ++index) {
    LPrefNode module(modules, "module" + std::to_string(index), LPrefOpen::kFindOnly);
    if (!module.IsOpen()) break;
    LStr kind;
    module.GetString("kind", kind);
    kinds.emplace_back(kind.View());
  }
  return kinds;
}

class ApplicationStop : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-stop-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules});
    g_end_status = -1;
    CApplication::SetProcessEndForTesting([](int status) { g_end_status = status; });
    SetLogSinkForTesting([this](std::string_view line) { m_log.emplace_back(line); });
  }
  void TearDown() override {
    CApplication::SetProcessEndForTesting(nullptr);
    SetLogSinkForTesting({});
    AppFixture::TearDown();
  }

  // Starts the application with a MIDI map of two mappings, a Console with
  // one recorded scene (channel 1 at 180) and a Serial Controller with one
  // scene ("lamp"), none saved.
  CApplication& StartWithUnsavedDocuments() {
    CApplication& application = StartApp();
    EXPECT_TRUE(application.AddModuleFromMenu(CMidiWin::kKind, {}));
    EXPECT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    EXPECT_TRUE(application.AddModuleFromMenu(CSerCtlrWin::kKind, {}));
    m_midi = FindWindow<CMidiWin>(application);
    m_console = FindWindow<CConsoleWin>(application);
    m_serial = FindWindow<CSerCtlrWin>(application);
    if (!m_midi || !m_console || !m_serial) return application;
    m_serial->Doc().SetName(static_cast<uint32_t>(m_serial->Doc().InsertNew(0)), "lamp");
    ChooseCommand(*m_midi, "CAppCmd_Create");
    ChooseCommand(*m_midi, "CAppCmd_Create");
    LRecRef(m_console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    m_console->State().SetGroupLevel(nullptr, 0, 0, 180);
    ChooseCommand(*m_console, "CAppCmd_Create");
    return application;
  }

  fs::path ConfigFile(const std::string& name) const { return m_home / "config" / "quorvane" / name; }

  // A stop signal while a dialog is up. Were it to open a dialog of its
  // own, the check queued here would run inside that one, count the
  // save-changes dialogs then up into m_stacked and close them.
  void SignalWhileADialogIsUp(CApplication& application) {
    m_in_signal = true;
    QTimer::singleShot(0, [this] {
      if (!m_in_signal) return;
      m_stacked = VisibleSaveDialogs().size();
      CancelSaveDialogs();
    });
    application.StopBySignal();
    m_in_signal = false;
  }

  CMidiWin* m_midi = nullptr;
  CConsoleWin* m_console = nullptr;
  CSerCtlrWin* m_serial = nullptr;
  std::vector<std::string> m_log;
  bool m_in_signal = false;  // a signal is being handled
  size_t m_stacked = 0;      // save-changes dialogs up when a signal opened another
};

// Who asks the quit whose save-changes dialog the signals meet.
enum class FirstAsk { kSignal, kQuitCommand };

class ApplicationStopAfter : public ApplicationStop, public ::testing::WithParamInterface<FirstAsk> {};

TEST_P(ApplicationStopAfter, TheSetUpIsSafeBeforeTheDialogAndTheSecondSignalEndsWithRecoveryCopies) {
  const FirstAsk first = GetParam();
  CApplication& application = StartWithUnsavedDocuments();
  ASSERT_NE(m_midi, nullptr);
  ASSERT_NE(m_console, nullptr);
  ASSERT_NE(m_serial, nullptr);
  ASSERT_TRUE(m_midi->IsChanged());
  ASSERT_TRUE(m_console->Scenes().Modified());
  ASSERT_TRUE(m_serial->Doc().IsDirty());
  ASSERT_FALSE(fs::exists(ConfigFile(kPrefFileName))) << "a fresh profile has no preferences yet";

  struct Seen {
    bool asked = false;
    size_t dialogs = 0;
    std::string title;
    std::vector<std::string> kinds_on_disk;
  } seen;
  // Runs inside the save-changes dialog's modal step: one signal while the
  // question is up.
  QTimer::singleShot(0, [&] {
    const std::vector<CSaveChangesDialog*> dialogs = VisibleSaveDialogs();
    seen.asked = true;
    seen.dialogs = dialogs.size();
    if (!dialogs.empty()) seen.title = dialogs.front()->Window()->GetTitle().ToString();
    // The signal that asked wrote the set-up before the question came.
    if (first == FirstAsk::kSignal) seen.kinds_on_disk = StoredKinds();
    SignalWhileADialogIsUp(application);
    if (first == FirstAsk::kQuitCommand) seen.kinds_on_disk = StoredKinds();
    CancelSaveDialogs();
  });
  if (first == FirstAsk::kSignal) {
    application.StopBySignal();
  } else {
    EXPECT_FALSE(application.MainLoop().RequestQuit());
  }

  EXPECT_TRUE(seen.asked) << "no save-changes dialog was shown";
  EXPECT_EQ(seen.dialogs, 1u);
  EXPECT_EQ(seen.title, "Quorvane");
  EXPECT_EQ(m_stacked, 0u) << "a signal opened a second save-changes dialog";
  EXPECT_EQ(seen.kinds_on_disk, (std::vector<std::string>{"MIDI", "Console", "Serial", "Monitor"}))
      << "the preferences were not whole on disk while the dialog was up";
  EXPECT_EQ(g_end_status, 0) << "the signal while the question was up did not end the process";

  // Each recovery copy is named in the log once, opens with its module's
  // reader and holds what was made.
  const fs::path midi_copy = ConfigFile("Recovered MIDI #1.dmd");
  const fs::path console_copy = ConfigFile("Recovered Console #1.dms");
  const fs::path serial_copy = ConfigFile("Recovered Serial controller #1.dsc");
  for (const fs::path& copy : {midi_copy, console_copy, serial_copy}) {
    const std::string named = "written to " + copy.string();
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) { return line.ends_with(named); }), 1)
        << copy << " is not named in the log once: " << testing::PrintToString(m_log);
  }
  CSceneSet scenes;
  ASSERT_EQ(LoadSceneFile(LocationFromPath(console_copy.string()), scenes, SSceneFileContext{}), kSceneFileNative);
  ASSERT_EQ(scenes.Count(), 1u);
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle(scenes.Scene(0)).GetLevels(levels, kSceneTurnSize);
  EXPECT_EQ(levels[1], 180);
  ChooseCommand(*m_midi, "CAppCmd_Create");
  ASSERT_TRUE(m_midi->OpenDocument(LocationFromPath(midi_copy.string())));
  EXPECT_EQ(m_midi->Set()->ItemCount(kMidiMapSetList), 2u);
  CSerScnDoc serial_scenes;
  LBufForkStrm serial_stream(LocationFromPath(serial_copy.string()), LStrm::kReadOnly);
  ASSERT_TRUE(serial_scenes.ReadDocFile(serial_stream));
  ASSERT_EQ(serial_scenes.Count(), 1u);
  EXPECT_EQ(serial_scenes.Scene(0)->name.View(), "lamp");
}

INSTANTIATE_TEST_SUITE_P(Quits, ApplicationStopAfter, ::testing::Values(FirstAsk::kSignal, FirstAsk::kQuitCommand));

// The modal states other than a quit's own question, each brought up the way
// a user meets it: a module's save question at its close command, the file
// message of a document that does not exist, and the Open panel of a module
// without changes (the panel runs a modal loop of its own).
enum class Modal { kModuleSaveQuestion, kFileMessage, kOpenPanel };

class ApplicationStopDuring : public ApplicationStop, public ::testing::WithParamInterface<Modal> {};

// A signal while the modal is up counts as the second: the preferences are
// whole on disk, each unsaved document has its recovery copy, the process
// ends with status 0, and no question is stacked on the one that is up.
TEST_P(ApplicationStopDuring, ASignalIsTheSecondAndEndsWithEverythingWritten) {
  const Modal modal = GetParam();
  CApplication& application = StartWithUnsavedDocuments();
  ASSERT_NE(m_console, nullptr);
  ASSERT_FALSE(fs::exists(ConfigFile(kPrefFileName)));
  std::vector<std::string> kinds{"MIDI", "Console", "Serial", "Monitor"};
  CAttenuatorWin* attenuator = nullptr;
  if (modal == Modal::kOpenPanel) {
    ASSERT_TRUE(application.AddModuleFromMenu(CAttenuatorWin::kKind, {}));
    attenuator = FindWindow<CAttenuatorWin>(application);
    ASSERT_NE(attenuator, nullptr);
    kinds.insert(kinds.end() - 1, "Fader");
  }
  bool modal_up = false;
  bool panel_up = false;
  QTimer::singleShot(0, [&] {
    modal_up = application.MainLoop().TopHandler() != nullptr;
    panel_up = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
    SignalWhileADialogIsUp(application);
    // What the user would do next, had the process gone on.
    CancelSaveDialogs();
    if (auto* dialog = dynamic_cast<CSimpleMessageDialog*>(application.MainLoop().TopHandler())) {
      dialog->SetResult(LModalDialog::kResultDefault);
    }
    if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) panel->reject();
  });
  if (modal == Modal::kModuleSaveQuestion) {
    ChooseCommand(*m_console, "LStdCmd_Close");
  } else if (modal == Modal::kOpenPanel) {
    ChooseCommand(*attenuator, "LStdCmd_Open");
    EXPECT_TRUE(panel_up) << "the Open panel was not what was up";
  } else {
    const std::string missing = (m_home / "missing.dmq").string();
    SendLaunchOpenCommands(&application.MainLoop(), std::vector<std::string>{missing});
  }
  EXPECT_TRUE(modal_up) << "the main loop did not count what was up as modal";
  EXPECT_EQ(m_stacked, 0u) << "the signal stacked a question on the one that was up";
  EXPECT_EQ(g_end_status, 0) << "the signal did not end the process";
  EXPECT_EQ(StoredKinds(), kinds);
  for (const char* copy : {"Recovered MIDI #1.dmd", "Recovered Console #1.dms", "Recovered Serial controller #1.dsc"}) {
    EXPECT_TRUE(fs::exists(ConfigFile(copy))) << copy;
  }
}

INSTANTIATE_TEST_SUITE_P(Modals, ApplicationStopDuring,
                         ::testing::Values(Modal::kModuleSaveQuestion, Modal::kFileMessage, Modal::kOpenPanel));

// The nested loops of the platform that are not on the modal stack, each
// entered as the application enters it: the Console's channel-mode menu (a
// click on a channel's mode, QMenu::exec) and the colour panel run modal
// (QDialog::exec). A drag's loop (QDrag::exec) does not run on the offscreen
// platform, which ends every drag at once; the check on a private X server
// drives a menu there.
enum class Nested { kContextMenu, kModalColorPanel };

class ApplicationStopInside : public ApplicationStop, public ::testing::WithParamInterface<Nested> {};

// A signal inside one ends the process at once with status 0: no question is
// stacked on the menu or panel, the preferences are whole on disk and each
// unsaved document's recovery copy is written and named in the log once.
TEST_P(ApplicationStopInside, ASignalEndsAtOnceWithEachCopyWrittenOnce) {
  const Nested nested = GetParam();
  CApplication& application = StartWithUnsavedDocuments();
  ASSERT_NE(m_console, nullptr);
  int depth = 0;
  bool ran = false;
  const QObject in_test;  // the check below goes with the test, run or not
  QTimer::singleShot(0, &in_test, [&] {
    ran = true;
    depth = platform::NestedLoopDepth();
    SignalWhileADialogIsUp(application);
    // What the user would do next, had the process gone on.
    CancelSaveDialogs();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget())) panel->reject();
  });
  if (nested == Nested::kContextMenu) {
    CPlomConsoleList& list = m_console->ChannelList();
    const CCellListPane::CellRef cell(list, list.PositionOf(0), false);
    ASSERT_NE(cell.Frame(), nullptr);
    CTextSlot& mode = static_cast<CConsoleCell*>(cell.Frame())->ModeText();
    ASSERT_TRUE(mode.IsVisible()) << "a fresh Console shows each channel's mode";
    LMessage(CTextSlot_Click, &mode, mode.Parent()).Send();
  } else {
    platform::PanelColor color{};
    platform::SystemColorPanel().Open(true, color, this, [](void*, const platform::PanelColor&, int) {}, false);
  }
  ASSERT_TRUE(ran) << "nothing ran inside the nested loop";
  EXPECT_GT(depth, 0) << "the platform did not count its loop";
  EXPECT_EQ(m_stacked, 0u) << "the signal stacked a question on the nested loop";
  EXPECT_EQ(g_end_status, 0) << "the signal did not end the process";
  EXPECT_EQ(StoredKinds(), (std::vector<std::string>{"MIDI", "Console", "Serial", "Monitor"}));
  for (const char* copy : {"Recovered MIDI #1.dmd", "Recovered Console #1.dms", "Recovered Serial controller #1.dsc"}) {
    const std::string named = "written to " + ConfigFile(copy).string();
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) { return line.ends_with(named); }), 1)
        << copy << " is not named in the log once: " << testing::PrintToString(m_log);
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, ApplicationStopInside, ::testing::Values(Nested::kContextMenu, Nested::kModalColorPanel));

// A first signal whose save question the user cancels leaves the
// application running; the next signal ends it at once, asking nothing.
TEST_F(ApplicationStop, ASignalAfterACancelledQuitEndsAtOnce) {
  CApplication& application = StartWithUnsavedDocuments();
  ASSERT_NE(m_console, nullptr);
  size_t asked = 0;
  QTimer::singleShot(0, [&] {
    asked = VisibleSaveDialogs().size();
    CancelSaveDialogs();
  });
  application.StopBySignal();
  ASSERT_EQ(asked, 1u) << "the first signal did not ask";
  ASSERT_EQ(g_end_status, -1) << "the cancelled quit ended the process";
  SignalWhileADialogIsUp(application);
  EXPECT_EQ(m_stacked, 0u) << "the second signal asked again";
  EXPECT_EQ(g_end_status, 0) << "the second signal did not end the process";
  EXPECT_EQ(StoredKinds(), (std::vector<std::string>{"MIDI", "Console", "Serial", "Monitor"}));
}

}  // namespace

}  // namespace application_stop_offscreen_test
