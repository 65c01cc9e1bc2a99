// test-labels: interop
// A show run by the cue sheet through the whole application on the headless
// loop: a Console in the flow with the Monitor behind it, its scenes dropped
// onto cues as the user drags scene rows, the sheet run in time mode on the
// injected clock (every main-thread and worker timer follows it). The
// Monitor's driver tells what went out. Also the print-out, the scene import
// through the sheet's Open panel and the MIDI controller, each reached the
// way a user reaches it.
#include "app/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_singletons.h"
#include "console/module_registry.h"
#include "console/scenelist/scene_frame.h"
#include "console/scenelist/scene_list.h"
#include "console/state/console_state.h"
#include "console/window/cross_frame.h"
#include "console/window/console_win.h"
#include "cuesheet/dialogs/scene_import_dlg.h"
#include "cuesheet/lists/cue_list.h"
#include "cuesheet/lists/cue_seq_list.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/timecode/mtc_reader_frame.h"
#include "cuesheet/timecode/tc_ctl_frame.h"
#include "cuesheet/timecode/tc_reader_frame.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/window/cue_midi_ctl.h"
#include "cuesheet/window/cue_seq_win.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_mgr.h"
#include "engine/timecode/sync_backends.h"
#include "foundation/files/location.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/threads/run_loop_thread.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "platform/headless/audio_in_fake.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/midi_headless.h"
#include "platform/headless/url_opener_headless.h"
#include "platform/input/key_event.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "remote/osc/osc_server_dlg.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/osc_support.h"
#include "tests/support/wire_support.h"
#include "tests/support/timecode_signal_support.h"
#include "tests/support/timer_support.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/controls/popup_list.h"
#include "ui/dialogs/dialog.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_cuesheet_show_test {

namespace {

namespace fs = std::filesystem;

// Level 1 of the last frame the Monitor's driver got (on the worker).
struct SlotOne {
  static void Arrived(void* context, CDmxFrame& frame) {
    static_cast<SlotOne*>(context)->level = frame.Length() > 1 ? frame[1] : -1;
  }
  int level = -1;  // under the worker's lock
};

// The port "OSC Input…" is answered with (OK).
uint32_t g_osc_port = 0;
uint32_t AnswerOscDialog(COscServerDlg& dialog) {
  dialog.SetPort(g_osc_port);
  return LModalDialog::kResultDefault;
}

// Chooses a menu command in a window, as a menu item carrying it would.
void Command(LHandler& window, const char* command) {
  LMenuItem item(nullptr, "", command);
  LMessage(LMenuItem_Selected, &item, &window).Send();
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  if (status != 0) output += "\n(exit status " + std::to_string(status) + ")";
  return output;
}

class ApplicationCueSheetShow : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  static constexpr uint64_t kStepMs = 5;

  void SetUp() override {
    UseFreshHome("quorvane-app-csshow-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterCueSheetModules});
    CCueSheetWin::LastFile() = LStr();
    CCueSheetWin::SavedPlace() = {};
  }
  void TearDown() override {
    if (m_application && monitor) {
      LHostLock lock(m_application->Worker());
      monitor->Driver()->RemoveListener({&slot, &SlotOne::Arrived});
    }
    if (m_application) m_application->Worker().ObserveWaitsForTesting(nullptr);
    platform::headless::SystemHeadlessDragDrop().Reset();
    AppFixture::TearDown();
  }

  // The application with a Console in front of the Monitor, both found.
  CApplication& Start() {
    m_application = &CreateAppSingletons(m_singletons, m_loop, &midi, &backends);
    SendLaunchOpenCommands(&m_application->MainLoop(), {});
    app_test::LoopTurns<platform::headless::HeadlessLoop>::AfterStart(m_loop);
    CApplication& application = *m_application;
    application.Worker().ObserveWaitsForTesting([this](uint32_t) { worker_turns.fetch_add(1); });
    EXPECT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    console = FindWindow<CConsoleWin>(application);
    monitor = FindWindow<CMonitorWin>(application);
    if (console && monitor) {
      LHostLock lock(application.Worker());
      EXPECT_TRUE(monitor->Driver()->AddListener({&slot, &SlotOne::Arrived}));
    }
    if (console) {
      // Scenes shown, and recalled without delays or fades, as typed into
      // the crossfade times.
      LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
      for (const auto edit : {CrossFrame::kUpDelay, CrossFrame::kDownDelay, CrossFrame::kUpFade,
                              CrossFrame::kDownFade, CrossFrame::kWait}) {
        console->CrossfaderFrame().SetTime(edit, 0.0f);
      }
    }
    return application;
  }

  // One whole worker turn that began after now (its timers due at the
  // clock's time have run).
  void TurnWorker() {
    const uint64_t seen = worker_turns.load();
    m_application->Worker().Wake();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker_turns.load() < seen + 2 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  void TurnMain() {
    for (int turn = 0; turn < 3; ++turn) m_loop.RunOnce(0);
    timer_support::RunDueTimers();
  }
  // The injected clock moves `ms` on, both threads keeping up.
  void Run(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += kStepMs) {
      clock.Advance(kStepMs);
      TurnWorker();
      TurnMain();
      TurnWorker();
    }
  }
  int Level() {
    LHostLock lock(m_application->Worker());
    return slot.level;
  }

  // A Console scene named `name` holding channel 1 at `level`, with no
  // delays and fades, made as the user makes one: fader, then Create.
  void AddScene(const char* name, int32_t level) {
    console->ChannelList().SetLevel(0, 0, level);
    TurnWorker();
    Command(*console, "CAppCmd_Create");
    CSceneSet& scenes = console->Scenes();
    const uint32_t n = scenes.Count() - 1;
    scenes.SetName(nullptr, n, name);
    scenes.SetUpDelay(nullptr, n, 0.0f);
    scenes.SetDownDelay(nullptr, n, 0.0f);
    scenes.SetUpFade(nullptr, n, 0.0f);
    scenes.SetDownFade(nullptr, n, 0.0f);
  }
  // The 'CSOP' item a drag of the Console's scene row `row` carries.
  std::vector<uint8_t> SceneOperation(int32_t row) {
    CPlomSceneList& list = console->SceneFrame().List();
    list.SelectCell({0, row});
    LHandle<LScrapData> payload = list.CopyPayload();
    for (const SSLink* link = payload ? payload->Items().First() : nullptr; link; link = link->Next()) {
      const auto* item = static_cast<const LScrapItem*>(link);
      if (item->type_code == kCueSheetOpScrapType) return {item->Bytes().begin(), item->Bytes().end()};
    }
    return {};
  }
  // Drops `item` from outside onto the cue list's row `row`.
  bool DropOnCue(CCueSheetWin& sheet, const std::vector<uint8_t>& item, int32_t row) {
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back("application/x-quorvane-CSOP",
                                 platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*sheet.Window()->Native());
    if (!listener) return false;
    CCsCueList& list = sheet.Cues();
    const CLRect cell = list.CellRect({0, row});
    const CLPoint origin = list.GlobalToLocal({0, 0});
    const platform::DropEvent event{
        {cell.left + 2 - origin.x, (cell.top + cell.bottom) / 2 - origin.y}, platform::kDragOpCopy, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }
  // The sheet in front, in edit mode and time mode, with a cue at each of
  // `times` (ms) added by the new-cue command and typed into its time field,
  // each recalling the Console scene of its row.
  CCueSheetWin& ShowSheet(const std::vector<int32_t>& times) {
    CCueSheetWin& sheet = m_application->ShowCueSheet();
    Command(sheet, CCsCmd_CsEdit);  // clicks only select while the show is set up
    Command(sheet, CCsCmd_CsTime);
    EXPECT_EQ(sheet.Doc().Param(kCsTimeMode), 1);
    for (size_t i = 0; i < times.size(); ++i) {
      Command(sheet, CAppCmd_Create);
      sheet.Doc().SetCueTime(&sheet, static_cast<int64_t>(i), times[i], false);
      EXPECT_TRUE(DropOnCue(sheet, SceneOperation(static_cast<int32_t>(i)), static_cast<int32_t>(i))) << i;
    }
    TurnMain();
    return sheet;
  }
  // A click on row `row` of a sequence list, pressed and let go.
  void ClickSequence(CCsSeqList& list, int32_t row) {
    LMouseState& mouse = *m_singletons.mouse_state;
    const CLRect cell = list.CellRect({0, row});
    const CLPoint origin = list.GlobalToLocal({0, 0});
    mouse.Update(nullptr, {cell.left + 20 - origin.x, cell.top + 4 - origin.y}, 0);
    LMessage(LMouse_Click, &mouse, &list).Send();
    LMessage(LMouse_Release, &mouse, mouse.Capture() ? mouse.Capture() : &list).Send();
    mouse.SetCapture(nullptr);
    TurnMain();
  }
  // The trigger button of cue `row`, pressed.
  static void PressTrigger(CCueSheetWin& sheet, int32_t row) {
    sheet.Cues().ClickCellAt({0, row}, {1, 1});  // in edit mode: selects the row, its cell live
    CCellListPane::CellRef cell(sheet.Cues(), {0, row}, true);
    ASSERT_TRUE(cell.IsLive());
    auto* frame = static_cast<CCsCueCell*>(cell.Frame());
    ASSERT_NE(frame, nullptr);
    LMessage(LStdCtl_Selected, &frame->Trigger(), frame).Send();
  }

  platform::ManualClock clock{100000};  // every timer moves only when the test says
  platform::headless::FakeMidiSystem midi;
  SSyncBackends backends;
  std::atomic<uint64_t> worker_turns{0};
  SlotOne slot;
  CConsoleWin* console = nullptr;
  CMonitorWin* monitor = nullptr;
};

TEST_F(ApplicationCueSheetShow, TimedCuesRecallTheirScenesOnTheClockAndAHandTriggerHoldsUntilPressedAgain) {
  Start();
  ASSERT_NE(console, nullptr);
  ASSERT_NE(monitor, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  AddScene("C", 50);
  AddScene("D", 150);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({1000, 2000, 3000, 4000});
  ASSERT_EQ(sheet.Doc().CueCount(), 4u);
  ASSERT_EQ(sheet.Doc().TargetCount(), 1u) << "the first drop made the Console a target";
  for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(sheet.Doc().CueAt(i)->ItemCount(kCueOperations), 1u) << i;
  Command(sheet, CCsCmd_CsBkTk);
  ASSERT_TRUE(sheet.BackTrack());
  Run(50);
  ASSERT_EQ(Level(), 0) << "the Console's own fader at 0";

  // Control+3: play from the start. Each look is a fifth of a second after
  // the cue: the Console's crossfade reaches the Monitor within a few frames.
  ASSERT_TRUE(sheet.PressTransportKey(3));
  Run(950);
  EXPECT_EQ(Level(), 0) << "nothing before the first cue";
  EXPECT_EQ(sheet.Cues().BandRow(), 0);
  Run(250);
  EXPECT_EQ(Level(), 100) << "scene A at 1 s";
  EXPECT_EQ(sheet.Cues().BandRow(), 1) << "the band moved past the first cue";
  EXPECT_FALSE(sheet.Cues().BandIsRed());
  Run(1000);
  EXPECT_EQ(Level(), 200) << "scene B at 2 s";
  EXPECT_EQ(sheet.Cues().BandRow(), 2);

  // Cue 1 by hand: its scene at once, the band red, the timeline held.
  PressTrigger(sheet, 0);
  Run(200);
  EXPECT_EQ(Level(), 100);
  EXPECT_TRUE(sheet.Cues().BandIsRed());
  Run(800);  // past 3 s
  EXPECT_EQ(Level(), 100) << "held: cue 3 does not fire";
  EXPECT_TRUE(sheet.Player().IsRunning()) << "the clock itself runs on";

  // Again: green, back-track recalls the latest scene before the position.
  PressTrigger(sheet, 0);
  Run(200);
  EXPECT_FALSE(sheet.Cues().BandIsRed());
  EXPECT_EQ(Level(), 50) << "back-track: scene C, the latest before the position";
  Run(800);
  EXPECT_EQ(Level(), 150) << "playback continues: scene D at 4 s";
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, PrintOpensAnEscapedPageThatAnHtmlCheckerAndABrowserRead) {
  Start();
  CCueSheetWin& sheet = m_application->ShowCueSheet();
  Command(sheet, CAppCmd_Create);
  sheet.Doc().SetCueName(&sheet, 0, "<b>&\"x");
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  Command(sheet, LStdCmd_Print);
  ASSERT_EQ(opener.OpenedUrls().size(), 1u) << "the page goes to the desktop";
  const std::string url = opener.OpenedUrls()[0];
  opener.Reset();
  ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
  const std::string path = LocationToPath(LStr(url.substr(7))).value_or(url.substr(7));
  const std::string page = file_test::ReadFile(path);
  EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;x"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(Shell("xmllint --html --noout '" + path + "' 2>&1"), "");

  if (Shell("command -v chromium").empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  file_test::TempTree profile;
  const std::string dom =
      Shell("timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + profile.Root() +
            "' --dump-dom 'file://" + path + "' 2>/dev/null");
  EXPECT_NE(dom.find("<table"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;b&gt;&amp;\"x"), std::string::npos) << dom;
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, OpeningAConsoleSceneFileMakesOneCuePerSceneAtAFixedStep) {
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  AddScene("C", 50);
  const fs::path scenes = m_home / "scenes.dms";
  console->SetSceneFile(LocationFromPath(scenes.string()));
  Command(*console, LStdCmd_Save);
  ASSERT_TRUE(fs::exists(scenes));

  CCueSheetWin& sheet = m_application->ShowCueSheet();
  const fs::path show = m_home / "show.dmq";
  ASSERT_TRUE(sheet.SaveTo(LocationFromPath(show.string())));
  ASSERT_EQ(sheet.Window()->GetTitle().ToString(), "show.dmq -Cue Sheet");
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, scenes.string(), 0}; });
  // The spacing dialog: "fixed step", 10 s, OK.
  size_t asked = 0;
  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([&] {
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      auto* dialog = dynamic_cast<CSceneImportDlg*>(window->GetFrame());
      if (!dialog || !window->IsVisible()) continue;
      ++asked;
      dialog->Radio(1).SendSelected();
      dialog->Seconds(1).SetNumText("10");
      LMessage(LDialog_Default, dialog, dialog).Send();
    }
  });
  answer->Arm(0);
  Command(sheet, LStdCmd_Open);
  panel.Reset();
  EXPECT_EQ(asked, 1u);
  ASSERT_EQ(sheet.Doc().CueCount(), 3u);
  const int32_t expected[] = {0, 10000, 20000};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sheet.Doc().CueAt(i)->GetI32(kCueTime), expected[i]) << i;
    ASSERT_EQ(sheet.Doc().CueAt(i)->ItemCount(kCueOperations), 1u) << i;
    EXPECT_EQ(sheet.Doc().CueAt(i)->Item(kCueOperations, 0)->GetString(kCueOpTypeKey).View(), "Console");
  }
  EXPECT_TRUE(sheet.DocumentFile().IsEmpty()) << "the imported sheet is untitled";
  EXPECT_EQ(sheet.Window()->GetTitle().ToString(), "untitled.dmq -Cue Sheet");
  // The imported operations name no module: they reach the Console.
  console->ChannelList().SetLevel(0, 0, 0);
  Run(100);
  ASSERT_EQ(Level(), 0);
  PressTrigger(sheet, 1);
  Run(200);
  EXPECT_EQ(Level(), 200) << "cue B recalled scene B";
  sheet.Doc().SetModified(false);
}

// A scene imported from the Console's scene file names no module; a scene
// row dragged from the Console names it by its kind's name. Both reach the
// one Console, so back-track recalls only the later of the two scenes.
TEST_F(ApplicationCueSheetShow, BackTrackTakesAnImportedAndADraggedSceneForTheOneConsole) {
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("Red", 100);
  const fs::path scenes = m_home / "red.dms";
  console->SetSceneFile(LocationFromPath(scenes.string()));
  Command(*console, LStdCmd_Save);
  ASSERT_TRUE(fs::exists(scenes));

  CCueSheetWin& sheet = m_application->ShowCueSheet();
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, scenes.string(), 0}; });
  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([&] {
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      auto* dialog = dynamic_cast<CSceneImportDlg*>(window->GetFrame());
      if (dialog && window->IsVisible()) LMessage(LDialog_Default, dialog, dialog).Send();
    }
  });
  answer->Arm(0);
  Command(sheet, LStdCmd_Open);
  panel.Reset();
  ASSERT_EQ(sheet.Doc().CueCount(), 1u);
  ASSERT_EQ(sheet.Doc().CueAt(0)->GetI32(kCueTime), 0);
  ASSERT_EQ(sheet.Doc().CueAt(0)->Item(kCueOperations, 0)->GetString(kCueOpModuleName).View(), "");
  AddScene("Blue", 200);  // after the import: the sheet's Open asks about unsaved scenes
  console->ChannelList().SetLevel(0, 0, 0);

  Command(sheet, CCsCmd_CsEdit);
  Command(sheet, CCsCmd_CsTime);
  ASSERT_EQ(sheet.Doc().Param(kCsTimeMode), 1);
  Command(sheet, CAppCmd_Create);
  ASSERT_EQ(sheet.Doc().CueCount(), 2u);
  sheet.Doc().SetCueTime(&sheet, 1, 1000, false);
  ASSERT_TRUE(DropOnCue(sheet, SceneOperation(1), 1));
  TurnMain();
  ASSERT_EQ(sheet.Doc().CueAt(1)->ItemCount(kCueOperations), 1u);
  ASSERT_FALSE(sheet.Doc().CueAt(1)->Item(kCueOperations, 0)->GetString(kCueOpModuleName).IsEmpty());
  EXPECT_EQ(sheet.Doc().TargetCount(), 1u) << "one target for both";
  Command(sheet, CCsCmd_CsBkTk);
  ASSERT_TRUE(sheet.BackTrack());

  ASSERT_TRUE(sheet.PressTransportKey(3));
  Run(1200);
  ASSERT_EQ(Level(), 200) << "Red at 0 s, then Blue at 1 s";
  PressTrigger(sheet, 0);  // Red by hand: held
  Run(200);
  ASSERT_EQ(Level(), 100);
  PressTrigger(sheet, 0);  // released: back-track
  Run(200);
  EXPECT_EQ(Level(), 200) << "back-track ends on the later scene, Blue";
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, ANoteFromAKeyboardOnTheControllerPortFiresTheCueKeyedWithItsName) {
  midi.PlugSource("Keys");
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({0, 0});
  Command(sheet, CCsCmd_CsTime);  // hand triggers only
  sheet.Doc().SetCueKey(&sheet, 1, "C 4");
  Command(sheet, CCsCmd_Midi);
  CCsMidiCtlr& control = sheet.MidiControl();
  ASSERT_NE(control.Window(), nullptr) << "Cue Sheet > MIDI Controller shows its window";
  ASSERT_TRUE(control.Open({"Keys", "Keys"}));
  Run(100);
  ASSERT_EQ(Level(), 0);
  midi.Feed("Keys", {{0x90, 60, 100}});
  Run(200);
  EXPECT_EQ(Level(), 200) << "note C 4 fired the cue keyed \"C 4\"";
  midi.Feed("Keys", {{0x80, 60, 0}, {0x90, 61, 100}});
  Run(200);
  EXPECT_EQ(Level(), 200) << "C#4 keys nothing";
  control.Close();
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, OnMidiTimecodeTheSheetFollowsTheQuarterFramesAndFiresItsCues) {
  midi.PlugSource("DAW");
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({3601000, 3602000});  // 01:00:01:00 and 01:00:02:00
  // Window > MTC Reader, its input on the DAW.
  CMtcReaderWin& reader = *m_application->MtcReader();
  reader.SetSource({"DAW", "DAW"});
  LMessage(LStdCtl_Selected, &reader.ConnectButton(), reader.ConnectButton().Parent()).Send();
  ASSERT_TRUE(reader.IsConnected());
  LPopupList& sync = sheet.Transport().Timecode().SyncPopup();
  sync.Select(CTcCtlFrame::kSyncMidiTimecode);
  LMessage(LPopupList_Changed, &sync, &sheet).Send();
  ASSERT_EQ(sheet.Doc().Param(kCsSyncSource), CTcCtlFrame::kSyncMidiTimecode);

  // 25 frames a second: a whole time every two frames, 80 ms apart.
  const auto play = [&](uint32_t from, uint32_t to) {
    for (uint32_t frame = from; frame < to; frame += 2) {
      midi.Feed("DAW", timecode_signal::MtcQuarterFrames(1, 0, frame / 25, frame % 25));
      Run(80);
    }
  };
  play(0, 20);
  EXPECT_TRUE(sheet.Player().IsRunning()) << "the transport follows the source";
  EXPECT_EQ(Level(), 0) << "before the first cue";
  play(20, 34);
  EXPECT_EQ(Level(), 100) << "01:00:01:00 fired";
  play(34, 60);
  EXPECT_EQ(Level(), 200) << "01:00:02:00 fired";
  LMessage(LStdCtl_Selected, &reader.ConnectButton(), reader.ConnectButton().Parent()).Send();
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, OnAudioTimecodeTheSheetFollowsTheLtcAndFiresItsCues) {
  // Two seconds of LTC from 10:20:30:00 on the sound input, played in real
  // time (the capture ring holds a fraction of a second).
  platform::headless::FakeAudioInput::Options options;
  options.devices = {{"hw:CARD=USB,DEV=0", "USB Audio", {"Line"}}};
  options.speed = 1.0;
  backends.audio_input = [options] {
    return std::make_unique<platform::headless::FakeAudioInput>(timecode_signal::LtcFormat(),
                                                                timecode_signal::LtcBytes(10, 20, 30, 50), options);
  };
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({37230400, 37231000});  // 10:20:30:10 and 10:20:31:00
  std::vector<size_t> fired;
  sheet.SetFireObserver(&fired, [](void* context, size_t cue) {
    static_cast<std::vector<size_t>*>(context)->push_back(cue);
  });
  LPopupList& sync = sheet.Transport().Timecode().SyncPopup();
  sync.Select(CTcCtlFrame::kSyncAudioTimecode);
  LMessage(LPopupList_Changed, &sync, &sheet).Send();
  ASSERT_EQ(sheet.Doc().Param(kCsSyncSource), CTcCtlFrame::kSyncAudioTimecode);
  // Window > SMPTE Reader, switched on: the input plays.
  CSmpteReaderWin& reader = *m_application->SmpteReader();
  LMessage(LStdCtl_Selected, &reader.OnButton(), reader.OnButton().Parent()).Send();
  ASSERT_TRUE(reader.IsOpen());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fired.size() < 2 && std::chrono::steady_clock::now() < give_up) Run(10);
  EXPECT_EQ(fired, (std::vector<size_t>{0, 1})) << "each cue once, in order";
  Run(200);
  EXPECT_EQ(Level(), 200) << "the second cue's scene";
  LMessage(LStdCtl_Selected, &reader.OnButton(), reader.OnButton().Parent()).Send();
  sheet.SetFireObserver(nullptr, nullptr);
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, OnAudioTimecodeACueAtTheTimecodesStartIsRecalledByBackTrack) {
  // LTC from 00:00:00:00 and a first cue at 00:00:00:00: the transport
  // locates to the first time read, a frame or two later, past that cue,
  // so only Back-track, as the transport starts, recalls its scene.
  platform::headless::FakeAudioInput::Options options;
  options.devices = {{"hw:CARD=USB,DEV=0", "USB Audio", {"Line"}}};
  options.speed = 1.0;
  backends.audio_input = [options] {
    return std::make_unique<platform::headless::FakeAudioInput>(timecode_signal::LtcFormat(),
                                                                timecode_signal::LtcBytes(0, 0, 0, 50), options);
  };
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({0});
  Command(sheet, CCsCmd_CsBkTk);
  ASSERT_TRUE(sheet.BackTrack());
  LPopupList& sync = sheet.Transport().Timecode().SyncPopup();
  sync.Select(CTcCtlFrame::kSyncAudioTimecode);
  LMessage(LPopupList_Changed, &sync, &sheet).Send();
  Run(50);
  ASSERT_EQ(Level(), 0) << "the Console's own fader at 0";
  CSmpteReaderWin& reader = *m_application->SmpteReader();
  LMessage(LStdCtl_Selected, &reader.OnButton(), reader.OnButton().Parent()).Send();
  ASSERT_TRUE(reader.IsOpen());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!sheet.Player().IsRunning() && std::chrono::steady_clock::now() < give_up) Run(10);
  ASSERT_TRUE(sheet.Player().IsRunning()) << "the transport follows the timecode";
  Run(300);
  EXPECT_EQ(Level(), 100) << "scene A, the cue at the timecode's start";
  LMessage(LStdCtl_Selected, &reader.OnButton(), reader.OnButton().Parent()).Send();
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, ASequenceShowsItsCuesAndArrivesWithThemInAnotherSheetByTheClipboard) {
  {
    Start();
    CCueSheetWin& sheet = m_application->ShowCueSheet();
    Command(sheet, cCsSeq);
    CCsSeqWin* window = sheet.SequencesWindow();
    ASSERT_NE(window, nullptr) << "Cue Sheet > Sequences shows the window";
    EXPECT_TRUE(window->Window()->IsVisible());
    Command(*window, CAppCmd_Create);
    Command(*window, CAppCmd_Create);
    ASSERT_EQ(sheet.Doc().SequenceCount(), 2u);
    CCsSeqList& list = window->List();
    struct Step {
      int32_t row;     // the sequence clicked
      int32_t add;     // cues then added by the new-cue command
      uint32_t shown;  // rows of the cue list afterwards
    };
    const Step steps[] = {{0, 3, 3}, {1, 1, 1}, {0, 0, 3}};
    for (const Step& step : steps) {
      ClickSequence(list, step.row);
      for (int32_t i = 0; i < step.add; ++i) Command(sheet, CAppCmd_Create);
      TurnMain();
      EXPECT_EQ(sheet.Doc().CueCount(), step.shown) << "sequence " << step.row;
      EXPECT_EQ(sheet.Cues().Rows(), static_cast<int32_t>(step.shown)) << "sequence " << step.row;
    }
    ASSERT_EQ(sheet.Doc().SequenceAt(0)->ItemCount(kCsqCues), 3u);
    list.SelectSequences(0, 1);
    Command(*window, LStdCmd_Copy);
    sheet.Doc().SetModified(false);
    StopApp();
  }
  // Another run of the program takes it from the system's clipboard.
  Start();
  CCueSheetWin& sheet = m_application->ShowCueSheet();
  Command(sheet, cCsSeq);
  CCsSeqWin* window = sheet.SequencesWindow();
  ASSERT_NE(window, nullptr);
  Command(*window, CAppCmd_Create);
  window->List().SelectSequences(0, 1);
  Command(*window, LStdCmd_Paste);
  ASSERT_EQ(sheet.Doc().SequenceCount(), 2u);
  EXPECT_EQ(sheet.Doc().SequenceAt(0)->ItemCount(kCsqCues), 3u) << "pasted at the selected row";
  ClickSequence(window->List(), 1);
  EXPECT_EQ(sheet.Doc().CueCount(), 0u) << "the new one";
  ClickSequence(window->List(), 0);
  TurnMain();
  EXPECT_EQ(sheet.Doc().CueCount(), 3u) << "with its cues";
  EXPECT_EQ(sheet.Cues().Rows(), 3);
  sheet.Doc().SetModified(false);
}

TEST_F(ApplicationCueSheetShow, WithKeysStartTheClockWaitsAtAKeyedCueUntilItsKeyIsTyped) {
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({1000, 2000});
  sheet.Doc().SetCueKey(&sheet, 0, "Q");
  Command(sheet, cCsKeyStart);
  LKeyState& keys = *m_singletons.key_state;
  const auto type = [&](const char* characters, uint32_t modifiers) {
    platform::KeyEvent event;
    event.characters = characters;
    event.characters_ignoring_modifiers = characters;
    event.modifiers = modifiers;
    keys.Update(std::move(event));
    LMessage(LKeyboard_Char, &keys, &sheet).Send();
  };
  sheet.Grid().RequestFocus();  // out of the new cue's name field, as a click on the grid does
  TurnMain();
  type("3", platform::kEventControl);  // play
  Run(1500);
  EXPECT_FALSE(sheet.Player().IsRunning()) << "the clock stopped at the keyed cue";
  EXPECT_EQ(sheet.Player().CurrentTime(), 1000);
  EXPECT_EQ(Level(), 0) << "which has not fired";
  type("q", 0);
  Run(200);
  EXPECT_EQ(Level(), 100) << "its key fired it";
  EXPECT_TRUE(sheet.Player().IsRunning());
  Run(1000);
  EXPECT_EQ(Level(), 200) << "and the clock ran on to the next cue";
  sheet.Doc().SetModified(false);
}

// Cue Sheet > Receive OSC Scenes with the application's OSC input on: a
// scene selection sent by oscsend to its port fires the cue of that index,
// number or name.
TEST_F(ApplicationCueSheetShow, SceneSelectionsSentToTheOscInputFireTheirCues) {
  if (!wire_test::Have("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) is not installed";
  Start();
  ASSERT_NE(console, nullptr);
  AddScene("A", 100);
  AddScene("B", 200);
  console->ChannelList().SetLevel(0, 0, 0);
  CCueSheetWin& sheet = ShowSheet({1000, 2000});
  Command(sheet, CCsCmd_CsTime);  // hand triggers only
  sheet.Doc().SetCueName(&sheet, 0, "Preset");
  const uint16_t port = osc_test::FreePort();
  g_osc_port = port;
  CApplication::SetOscDialogRunnerForTesting(&AnswerOscDialog);
  Command(*m_application, "cUseOscIn");  // "OSC Input…", OK with the port
  CApplication::SetOscDialogRunnerForTesting(nullptr);
  ASSERT_TRUE(m_application->IsOscInRunning());
  Command(sheet, cCsOscRcv);
  Run(100);
  ASSERT_EQ(Level(), 0);
  // Waits (in real time: the datagram comes through the socket) until
  // slot 1 shows `level`.
  const auto send = [&](const std::string& arguments, int level) {
    ASSERT_EQ(Shell("oscsend 127.0.0.1 " + std::to_string(port) + " /scene " + arguments), "");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Level() != level && std::chrono::steady_clock::now() < give_up) Run(kStepMs);
    EXPECT_EQ(Level(), level) << arguments;
  };
  send("i 1", 200);
  send("s Preset", 100);
  Command(sheet, cCsOscRcv);  // receiving off: selections do nothing
  ASSERT_EQ(Shell("oscsend 127.0.0.1 " + std::to_string(port) + " /scene i 1"), "");
  Run(300);
  EXPECT_EQ(Level(), 100);
  sheet.Doc().SetModified(false);
}

}  // namespace

}  // namespace application_cuesheet_show_test
