// The timecode readers through the application: Window > MTC Reader and
// Window > SMPTE Reader open them over the application's sync sources (a
// fake MIDI system's "DAW" source and a fake audio input playing LTC), the
// close command hides them, and each comes back after a restart where it
// was, with its input open again when it was in use. The application runs
// on the headless loop (the fakes are headless backends).
#include "app/application.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "cuesheet/timecode/mtc_reader_frame.h"
#include "cuesheet/timecode/tc_reader_frame.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/sync_backends.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "platform/headless/audio_in_fake.h"
#include "platform/headless/desktop_headless.h"
#include "platform/headless/midi_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clock.h"
#include "tests/support/app_fixture.h"
#include "tests/support/timecode_signal_support.h"
#include "tests/support/timer_support.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

namespace application_timecode_readers_test {

namespace {

using platform::headless::FakeAudioInput;

// The fakes and the preferences folder belong to the fixture, not to the application, so a test
// can stop the application, change a fake and start again over the same saved settings. SetUp only
// prepares them. Start then hands the application pointers to the MIDI system and the backends, so
// both must outlive it.
class ApplicationTimecodeReaders : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-tcr-");
    // No module registration functions are passed: the tests reach both readers through the
    // application itself, not as added modules.
    app_test::RegisterForApp({});
    midi.PlugSource("DAW");
    audio_options.devices = {{"hw:CARD=USB,DEV=0", "USB Audio", {"Line"}}};
    // The factory reads audio_options each time it runs, so a test that changes them between two
    // starts changes the input made for the second.
    backends.audio_input = [this] {
      auto made = std::make_unique<FakeAudioInput>(timecode_signal::LtcFormat(),
                                                   timecode_signal::LtcBytes(10, 20, 30, 6), audio_options);
      // Kept before ownership goes to the caller. The pointer is only good while that owner keeps
      // the input, and the next call overwrites it.
      fake = made.get();
      return made;
    };
  }

  CApplication& Start() {
    m_application = &CreateAppSingletons(m_singletons, m_loop, &midi, &backends);
    SendLaunchOpenCommands(&m_application->MainLoop(), {});
    app_test::LoopTurns<platform::headless::HeadlessLoop>::AfterStart(m_loop);
    return *m_application;
  }
  LMenuItem* Choose(std::string_view command) {
    // The same handler readies the menu and receives the selection, so what a command acts on
    // depends on the current target: LStdCmd_Close reaches the reader that was just brought to the
    // front. A null result means no enabled item carries the command, which the tests assert on.
    LHandler* const target = MenuCommandTarget();
    RunMenuReadyPass(target);
    LMenuItem* const item = LMenuBar::Main()->FindEnabledByCommand(command);
    if (item) LMessage(LMenuItem_Selected, item, target).Send();
    m_loop.RunOnce(0);
    return item;
  }
  // Sends the button's message straight to its parent, with no mouse input and no turn of the
  // loop, so a test can check the outcome on the next line.
  static void Press(LPane& button) { LMessage(LStdCtl_Selected, &button, button.Parent()).Send(); }
  // Turns of the main loop until `done` holds: the worker thread decodes
  // in between. Bounded far beyond what the work takes.
  template <class Done>
  bool RunUntil(Done done) {
    // The condition is tested before each turn and once more at the end, so it must bear repeated
    // calls. If it already holds, no turn is made.
    for (int turn = 0; turn < 1000 && !done(); ++turn) {
      m_loop.RunOnce(10);
      // Nothing here advances the manual clock, so waiting alone brings no later main-thread timer
      // due.
      timer_support::RunDueTimers();
    }
    return done();
  }

  platform::ManualClock clock{100000};  // main-thread timers move only when the test says
  platform::headless::FakeMidiSystem midi;
  FakeAudioInput::Options audio_options;
  // Not owned; null until the factory has run.
  FakeAudioInput* fake = nullptr;
  SSyncBackends backends;
};

TEST_F(ApplicationTimecodeReaders, WindowMenuBringsEachReaderToTheFrontAndCloseHidesIt) {
  CApplication& application = Start();
  ASSERT_NE(application.SmpteReader(), nullptr);
  ASSERT_NE(application.MtcReader(), nullptr);
  LFrame* const readers[] = {application.SmpteReader(), application.MtcReader()};
  const char* const commands[] = {CAppCmd_SMPTER, CAppCmd_MTCR};
  for (size_t i = 0; i < 2; ++i) {
    // In the second round this also shows that opening the first reader did not bring up the
    // other.
    EXPECT_FALSE(readers[i]->Window()->IsVisible()) << commands[i] << ": hidden at a first start";
    ASSERT_NE(Choose(commands[i]), nullptr) << commands[i];
    EXPECT_TRUE(readers[i]->Window()->IsVisible()) << commands[i];
    EXPECT_EQ(LWindow::NextInOrder(nullptr), readers[i]->Window()) << commands[i] << ": in front";
    ASSERT_NE(Choose(LStdCmd_Close), nullptr) << commands[i];
    EXPECT_FALSE(readers[i]->Window()->IsVisible()) << commands[i] << ": the close command hides it";
  }
  // Would fail if a close command had gone past the reader to the window behind it.
  EXPECT_TRUE(application.FlowChart()->Window()->IsVisible()) << "and nothing else closes";
}

// The readers come up beside the windows they would cover (the Flow chart
// at the screen's top left, its menu bar included), wholly on the screen.
TEST_F(ApplicationTimecodeReaders, EachReaderOpensBesideTheOtherWindowsWhollyOnTheScreen) {
  // The top is 30 and not 0, so a placement that takes the screen to begin at the origin fails the
  // check below.
  const CLRect area{0, 30, 1280, 1024};
  // Set before Start, so the application already finds this screen when it places its windows.
  platform::headless::SystemHeadlessDesktop().SetScreens({{ToPlatform(area), ToPlatform(area)}});
  CApplication& application = Start();
  LFrame* const readers[] = {application.SmpteReader(), application.MtcReader()};
  const char* const commands[] = {CAppCmd_SMPTER, CAppCmd_MTCR};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(commands[i]);
    ASSERT_NE(Choose(commands[i]), nullptr);
    const CLRect frame = readers[i]->Window()->GetFrameRectGlobal();
    EXPECT_TRUE(frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
                frame.bottom <= area.bottom);
    // The first reader is left open, so in the second round the MTC reader has to keep clear of it
    // as well as of the application's other windows.
    for (LWindow* other = LWindow::Next(nullptr); other; other = LWindow::Next(other)) {
      if (other == readers[i]->Window() || !other->IsVisible()) continue;
      EXPECT_FALSE(frame.Overlaps(other->GetFrameRectGlobal())) << "covers " << other->GetTitle().ToString();
    }
  }
  platform::headless::SystemHeadlessDesktop().SetScreens({});
}

TEST_F(ApplicationTimecodeReaders, MtcReaderShowsTheRunningTimePlusTwoFrames) {
  CApplication& application = Start();
  ASSERT_NE(Choose(CAppCmd_MTCR), nullptr);
  CMtcReaderWin& reader = *application.MtcReader();
  reader.SetSource({"DAW", "DAW"});
  Press(reader.ConnectButton());
  ASSERT_TRUE(reader.IsConnected());
  // A full MTC time takes eight quarter-frame messages, which last two frames. By the time
  // 01:02:03:04 has arrived whole, the running time is therefore 01:02:03:06.
  midi.Feed("DAW", timecode_signal::MtcQuarterFrames(1, 2, 3, 4));
  EXPECT_TRUE(RunUntil([&] { return reader.TimeText().Text() == "01:02:03:06"; })) << reader.TimeText().Text();
  // The next set names a time two frames on, as in a running source, so the display moves from :06
  // to :08.
  midi.Feed("DAW", timecode_signal::MtcQuarterFrames(1, 2, 3, 6));
  EXPECT_TRUE(RunUntil([&] { return reader.TimeText().Text() == "01:02:03:08"; })) << reader.TimeText().Text();
}

TEST_F(ApplicationTimecodeReaders, SmpteReaderOnShowsTheTimeLightsTheMeterAndActsOnTheDevice) {
  CApplication& application = Start();
  ASSERT_NE(Choose(CAppCmd_SMPTER), nullptr);
  CSmpteReaderWin& reader = *application.SmpteReader();
  // Gain and monitor are set while the reader is off; the checks after the button press show that
  // opening applies them to the device.
  reader.SetGain(-6);
  reader.SetMonitor(true);
  Press(reader.OnButton());
  ASSERT_TRUE(reader.IsOpen());
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->GetVolume(), GainPercent(-6));
  EXPECT_TRUE(fake->Monitor());
  EXPECT_TRUE(RunUntil([&] { return reader.TimeText().Text() == "10:20:30:05"; })) << reader.TimeText().Text();
  // The meter follows a main-thread timer, so it needs the clock moved by one meter period and the
  // due timers run.
  clock.Advance(CTcReaderFrame::kMeterMs);
  timer_support::RunDueTimers();
  EXPECT_GE(reader.Meter().Level(), 14);
  // With the input open, a change reaches the device at once, without a turn of the loop.
  reader.SetGain(-20);
  EXPECT_EQ(fake->GetVolume(), GainPercent(-20));
  reader.SetMonitor(false);
  EXPECT_FALSE(fake->Monitor());
  Press(reader.OnButton());
  EXPECT_FALSE(reader.IsOpen());
  // The meter drops to zero with the close itself: the clock has not moved since the last reading.
  EXPECT_EQ(reader.Meter().Level(), 0);
}

TEST_F(ApplicationTimecodeReaders, EachReaderComesBackAfterARestartWithItsInputReopened) {
  // Written as left, top, left + width, top + height: 280 by 230 at (300, 200) gives the edges
  // 300, 200, 580, 430, which is also the order "wpos" is checked in below.
  const CLRect smpte_place{300, 200, 300 + 280, 200 + 230};
  const CLRect mtc_place{120, 140, 120 + 260, 140 + 150};
  {
    CApplication& application = Start();
    ASSERT_NE(Choose(CAppCmd_SMPTER), nullptr);
    CSmpteReaderWin& smpte = *application.SmpteReader();
    smpte.SetChoice({"hw:CARD=USB,DEV=0", "Line"});
    smpte.SetGain(-4);
    smpte.SetMonitor(true);
    ASSERT_TRUE(smpte.Open());
    smpte.SetWindowContentRect(smpte_place);
    ASSERT_NE(Choose(CAppCmd_MTCR), nullptr);
    CMtcReaderWin& mtc = *application.MtcReader();
    mtc.SetSource({"DAW", "DAW"});
    ASSERT_TRUE(mtc.Connect());
    mtc.SetWindowContentRect(mtc_place);
    ASSERT_NE(Choose(LStdCmd_Close), nullptr);  // the MTC reader is hidden, still connected
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    // Opened to find only, so the IsOpen check tells whether the application wrote the node.
    LPrefNode tcr(file.Store(), "tcr", LPrefOpen::kFindOnly);
    ASSERT_TRUE(tcr.IsOpen());
    LPrefNode sin(tcr, "sin", LPrefOpen::kFindOnly);
    LStr text;
    EXPECT_TRUE(sin.GetString("dev", text));
    EXPECT_EQ(text.View(), "hw:CARD=USB,DEV=0");
    EXPECT_TRUE(sin.GetString("src", text));
    EXPECT_EQ(text.View(), "Line");
    // The fallbacks here and below differ from the expected values, so a missing key fails the
    // check. That is why "visible" falls back to 0 for the shown reader and to 1 for the hidden
    // one.
    EXPECT_EQ(tcr.GetInt("gain", 0), -4);
    EXPECT_EQ(tcr.GetInt("thru", 0), 1);
    EXPECT_EQ(tcr.GetInt("visible", 0), 1);
    EXPECT_EQ(tcr.GetInt("use", 0), 1);
    std::array<int32_t, 4> rect{};
    EXPECT_TRUE(tcr.GetRect("wpos", rect));
    EXPECT_EQ(rect, (std::array<int32_t, 4>{smpte_place.left, smpte_place.top, smpte_place.right, smpte_place.bottom}));
    LPrefNode mtcr(file.Store(), "mtcr", LPrefOpen::kFindOnly);
    ASSERT_TRUE(mtcr.IsOpen());
    SMidiInChoice source;
    LoadMidiInPrefs(source, mtcr, "min");
    EXPECT_EQ(source.source, "DAW");
    EXPECT_EQ(mtcr.GetInt("visible", 1), 0);
    EXPECT_EQ(mtcr.GetInt("use", 0), 1);
    EXPECT_TRUE(mtcr.GetRect("wpos", rect));
    EXPECT_EQ(rect, (std::array<int32_t, 4>{mtc_place.left, mtc_place.top, mtc_place.right, mtc_place.bottom}));
  }
  {
    // The input of the first run belonged to the stopped application. Clearing the pointer makes a
    // non-null value after Start proof that the restart made a new input, with no button pressed.
    fake = nullptr;
    CApplication& application = Start();
    CSmpteReaderWin& smpte = *application.SmpteReader();
    EXPECT_TRUE(smpte.Window()->IsVisible());
    EXPECT_EQ(smpte.WindowContentRect(), smpte_place);
    EXPECT_TRUE(smpte.IsOpen());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->Choice().device, "hw:CARD=USB,DEV=0");
    EXPECT_EQ(fake->Choice().source, "Line");
    EXPECT_EQ(fake->GetVolume(), GainPercent(-4));
    EXPECT_TRUE(fake->Monitor());
    CMtcReaderWin& mtc = *application.MtcReader();
    // Visibility and use are restored separately: this reader was closed while connected, so it
    // comes back hidden and connected.
    EXPECT_FALSE(mtc.Window()->IsVisible());
    EXPECT_EQ(mtc.WindowContentRect(), mtc_place);
    EXPECT_TRUE(mtc.IsConnected());
    StopApp();
  }
  {
    // Both inputs gone at the next start: the readers stay off and keep
    // everything for the start after.
    midi.UnplugSource("DAW");
    // With this answer the fake's open fails. It must be set before Start, since the reader tries
    // to reopen its input during the start.
    audio_options.open_answer = 5;
    CApplication& application = Start();
    EXPECT_FALSE(application.SmpteReader()->IsOpen());
    EXPECT_EQ(application.SmpteReader()->Choice().device, "hw:CARD=USB,DEV=0");
    EXPECT_FALSE(application.MtcReader()->IsConnected());
    EXPECT_EQ(application.MtcReader()->Source().source, "DAW");
    StopApp();
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode tcr(file.Store(), "tcr", LPrefOpen::kFindOnly);
    LPrefNode mtcr(file.Store(), "mtcr", LPrefOpen::kFindOnly);
    // "use" stays 1 although neither input could be opened in this run. If it followed the actual
    // open state, a single start without the devices would end the reopening for good.
    EXPECT_EQ(tcr.GetInt("use", 0), 1);
    EXPECT_EQ(mtcr.GetInt("use", 0), 1);
  }
}

}  // namespace
}  // namespace application_timecode_readers_test
