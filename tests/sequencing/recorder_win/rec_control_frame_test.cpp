// The Recorder's control frame inside its window: the fields and pop-ups
// drive the engine and come back with the window's state and keys, a press
// dragged out of play, stop or zero carries that button's cue-sheet
// operation, the lights follow the engine, a restored state starts playback
// 1 s later on the injected clock, and the "rec" group keeps the last
// document and fade time.
#include "sequencing/recorder_win/rec_control_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/system_services_headless.h"
#include "platform/system/clipboard.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/sequencing/recorder_win/recorder_over_driver.h"
#include "tests/support/control_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"
#include "ui/dnd/dragger.h"
#include "ui/menus/menu.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_control_frame_test {

namespace {

using Bytes = std::vector<uint8_t>;
using control_support::Headless;

const std::string kSample = "tests/sequencing/recorder/chase_10s.dmx";

// A Recorder window over its own driver; the host's clock is the injected one.
struct Recorder : recorder_win_support::RecorderOverDriver {
  Recorder(LHandler* manager, engine_test::ManualHost& host) : RecorderOverDriver(manager, host) {}
  // `ms` of the injected clock, the main thread's timers and events with it.
  void Run(uint32_t ms) {
    // One millisecond at a time, so that each timer runs at the moment it falls due and not after
    // a jump over several.
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      timer_support::RunDueTimers();
    }
  }
  // Every state but stopped counts, so this can be true before the driver reaches kPlaying.
  bool Playing() const { return driver->PlayState() != CRecDriver::EPlay::kStopped; }
  CRecCtlFrame& Frame() { return window->ControlFrame(); }
  // The tests set a field's value and then send this message as if from the field; the frame
  // passes the value on to the engine when it gets it.
  void Fix(LPane& field) { LMessage(CNumVol_Fix, &field, &Frame()).Send(); }
  // The same for a pop-up after Select.
  void Changed(LPane& popup) { LMessage(LPopupList_Changed, &popup, &Frame()).Send(); }
};

class RecControlFrame : public recorder_win_support::RecorderWinTest {
 protected:
  void SetUp() override {
    RecorderWinTest::SetUp();
    // This value and the last document are shared by all windows of the process, so they are
    // cleared before and after each test. The clearing comes before the window is made, because a
    // new window starts with the last fade.
    CRecCtlFrame::LastFadeTime() = 0.0f;
    LastRecorderDocument() = LStr();
    sample = FileWith("take.dmx", file_test::ReadSourceFile(kSample));
    recorder = std::make_unique<Recorder>(&manager, host);
  }
  void TearDown() override {
    // The window goes before the shared values are cleared and before the base fixture takes down
    // its part.
    recorder.reset();
    CRecCtlFrame::LastFadeTime() = 0.0f;
    LastRecorderDocument() = LStr();
    platform::headless::SystemHeadlessDragDrop().Reset();
    RecorderWinTest::TearDown();
  }
  // The window's 'RECD' chunk as the module list writes it.
  Bytes Chunk(CRecorderWin& window) {
    Bytes written;
    LVectorStrm out(written);
    {
      // The scope ends the parent chunk before the bytes are returned. They include the parent's
      // header, which Restore opens first.
      LChunkWriter parent(out, FourCC("MDUI"));
      window.WriteChunk(parent);
    }
    return written;
  }
  // The chunk is taken by value, so the stream works on a copy and one chunk can be restored
  // several times.
  void Restore(CRecorderWin& window, Bytes chunk) {
    LVectorStrm in(chunk, 0);
    LChunkReader parent(in);
    window.ReadChunk(parent);
  }
  // A mouse event at a global point, to `target`.
  void Mouse(LEventId id, CLPoint where, LHandler* target) {
    // The position is set before the message goes out, since the target gets this same mouse
    // state.
    mouse.Update(nullptr, {where.x, where.y}, 0);
    if (StrEqual(id, LMouse_Click)) {
      // Each press has its own number and comes 1 s after the one before: 6000, 7000 and so on.
      now.ms += 1000;
      mouse.RecordClick(++presses, now, {where.x, where.y});
    }
    LMessage(id, &mouse, target).Send();
  }
  // A point of `button`'s frame, in global coordinates.
  static CLPoint Global(CStateButton& button, int32_t dx, int32_t dy) {
    // The global origin in local coordinates is the pane's offset negated, hence the subtraction.
    // If local (0, 0) lies at global (100, 50), origin is (-100, -50), and a frame with left 10
    // and dx 3 gives x = 113.
    const CLPoint origin = button.GlobalToLocal({0, 0});
    const CLRect frame = button.Frame();
    return {frame.left + dx - origin.x, frame.top + dy - origin.y};
  }

  // Declared before the recorder, which refers to it, so that it is destroyed after it.
  engine_test::ManualHost host;
  LStr sample;
  std::unique_ptr<Recorder> recorder;
  LMouseState mouse;
  LTicks now{5000};
  uint64_t presses = 0;
};

TEST_F(RecControlFrame, ALoopEnteredEndingBeforeItStartsSwapsItsTimesAudibly) {
  Recorder& r = *recorder;
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.Settle();
  CTcCtlFrame& tc = r.Frame().Timecode();
  // As the field reports a typed entry to itself: it takes the text and
  // tells the frame.
  const auto enter = [&](CTimeEdit& field, const char* text) {
    field.SetText(text);
    LMessage(LNumEdit_Enter, &field, &field).Send();
  };
  platform::headless::ResetBeepCount();
  // The end goes in before the start, giving a range of 1 s to 5 s that is in order and makes no
  // beep.
  enter(tc.LoopEnd(), "00:00:05:00");
  enter(tc.LoopStart(), "00:00:01:00");
  EXPECT_EQ(platform::headless::BeepCount(), 0);
  // Fifteen frames are 0.5 s, before the start at 1 s. The two change places, so the range is 0.5
  // s to 1 s.
  enter(tc.LoopEnd(), "00:00:00:15");  // now before the start
  EXPECT_EQ(platform::headless::BeepCount(), 1);
  EXPECT_EQ(tc.LoopStart().GetText(), "00:00:00:15");
  EXPECT_EQ(tc.LoopEnd().GetText(), "00:00:01:00");
  // Now the start is entered past the end at 1 s, and the swap gives 1 s to 3 s.
  enter(tc.LoopStart(), "00:00:03:00");
  EXPECT_EQ(platform::headless::BeepCount(), 2);
  EXPECT_EQ(tc.LoopStart().GetText(), "00:00:01:00");
  EXPECT_EQ(tc.LoopEnd().GetText(), "00:00:03:00");
  // The engine loops the range shown: played from 2.9 s it comes back to 1 s.
  tc.LoopModePopup().Select(1);
  r.Changed(tc.LoopModePopup());
  tc.Position().SetTime(2900, 1000);
  r.Fix(tc.Position());
  r.window->RunOp("play");
  // The end at 3 s is reached after 100 ms, and the other 200 ms lead to about 1200; the limits
  // leave room for the engine's steps.
  r.Run(300);
  EXPECT_GE(r.driver->CurrentTime(), 1000);
  EXPECT_LT(r.driver->CurrentTime(), 1400);
  r.window->RunOp("stop");
  r.Settle();
}

TEST_F(RecControlFrame, TheFieldsDriveTheEngineAndComeBackWithTheWindowsStateAndKeys) {
  Recorder& r = *recorder;
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.Settle();
  CRecCtlFrame& frame = r.Frame();
  CTcCtlFrame& tc = frame.Timecode();

  frame.Fade().SetValue(2.5f);
  // The value has to arrive in two places, the engine and the fade kept for new windows.
  r.Fix(frame.Fade());
  EXPECT_FLOAT_EQ(r.driver->FadeTime(), 2.5f);
  EXPECT_FLOAT_EQ(CRecCtlFrame::LastFadeTime(), 2.5f) << "a new window starts with it";
  {
    // A typed fade beyond the field's range is taken as its end (a window
    // without a manager: what nobody takes goes back to the field).
    Recorder typed(nullptr, host);
    CNumVol& fade = typed.Frame().Fade();
    fade.SetText("12");
    LMessage(LNumEdit_Enter, &fade, &typed.Frame()).Send();
    EXPECT_FLOAT_EQ(fade.GetValue(), CRecCtlFrame::kMaxFadeSeconds);
    // The field holds the limit itself, while the engine's copy may differ by up to a millisecond.
    EXPECT_NEAR(typed.driver->FadeTime(), CRecCtlFrame::kMaxFadeSeconds, 0.001);
  }
  tc.SyncPopup().Select(CTcCtlFrame::kSyncSystemClock);
  r.Changed(tc.SyncPopup());
  EXPECT_EQ(r.driver->Timer().SyncSource(), 3u);
  // The offset is entered while the system clock is chosen and must outlast the return to the
  // internal source; same_fields looks for it later.
  tc.SyncOffset().SetTime(-1500, 1000);
  r.Fix(tc.SyncOffset());
  tc.SyncPopup().Select(CTcCtlFrame::kSyncInternal);
  r.Changed(tc.SyncPopup());
  EXPECT_EQ(r.driver->Timer().SyncSource(), 0u);

  // Loop the range 2 s - 3 s: played from 2.9 s, the time comes back to 2 s.
  tc.LoopStart().SetTime(2000, 1000);
  r.Fix(tc.LoopStart());
  tc.LoopEnd().SetTime(3000, 1000);
  r.Fix(tc.LoopEnd());
  tc.LoopModePopup().Select(1);
  r.Changed(tc.LoopModePopup());
  tc.Position().SetTime(2900, 1000);
  r.Fix(tc.Position());
  EXPECT_EQ(r.driver->CurrentTime(), 2900);
  r.window->RunOp("play");
  r.Run(300);
  EXPECT_GE(r.driver->CurrentTime(), 2000);
  EXPECT_LT(r.driver->CurrentTime(), 2400) << "looped back to the range's start";
  r.window->RunOp("stop");
  r.Settle();
  // Only the seconds are compared, because the frame at which the engine stops is not fixed.
  EXPECT_NE(tc.Position().GetText().find("00:00:02:"), std::string::npos) << "the position shows the engine's time";

  // Both ways of storing the window must bring back the same values. The fade is checked in the
  // field and in the engine, as restoring only the field would leave the sound of the change out
  // of the engine.
  const auto same_fields = [&](Recorder& other) {
    CTcCtlFrame& back = other.Frame().Timecode();
    EXPECT_EQ(back.SyncOffset().GetTime(1000), -1500);
    EXPECT_EQ(back.LoopStart().GetTime(1000), 2000);
    EXPECT_EQ(back.LoopEnd().GetTime(1000), 3000);
    EXPECT_EQ(back.LoopModePopup().GetSelection(), 1);
    EXPECT_FLOAT_EQ(other.Frame().Fade().GetValue(), 2.5f);
    EXPECT_FLOAT_EQ(other.driver->FadeTime(), 2.5f);
  };
  {
    SCOPED_TRACE("the 'RECD' chunk");
    Recorder other(&manager, host);
    Restore(*other.window, Chunk(*r.window));
    other.Settle();
    same_fields(other);
    // The restored state loops, so playback would start 1 s later; stopping ends that before the
    // window goes.
    other.driver->Stop();
    other.Settle();
  }
  {
    SCOPED_TRACE("the window's keys");
    Bytes prefs;
    LVectorStrm stream(prefs);
    LPrefStore store(stream);
    LPrefNode node(store, "module");
    // Another source is chosen before the keys are written, so that the value read back differs
    // from the internal one a fresh window could show.
    tc.SyncPopup().Select(CTcCtlFrame::kSyncMusicPlayer);
    r.Changed(tc.SyncPopup());
    r.window->WriteKeys(node);
    Recorder other(&manager, host);
    other.window->ReadKeys(node);
    other.Settle();
    same_fields(other);
    EXPECT_EQ(other.Frame().Timecode().SyncSource(), CTcCtlFrame::kSyncMusicPlayer);
    EXPECT_EQ(other.driver->Timer().SyncSource(), 4u);
    other.driver->Stop();
    other.Settle();
  }
}

TEST_F(RecControlFrame, APressDraggedOutOfATransportButtonCarriesItsCueSheetOperation) {
  Recorder& r = *recorder;
  // The operation below is expected under "Recorder", "Recorder" and 1, not under the title
  // "Recorder 2".
  r.window->SetModuleName("Recorder 2", "Recorder", "Recorder", 1);
  r.window->SelectWindow();  // shown and active: the buttons take clicks
  CRecCtlFrame& frame = r.Frame();
  const struct {
    CStateButton* button;
    const char* operation;
  } kCases[] = {{&frame.Play(), "play"}, {&frame.Stop(), "stop"}, {&frame.Zero(), "rewind"}};
  auto& drags = platform::headless::SystemHeadlessDragDrop().Drags();
  platform::headless::SystemHeadlessDragDrop().Reset();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.operation);
    Mouse(LMouse_Click, Global(*c.button, 3, 3), c.button);
    // The press is still held; 200 to the right of the frame's left edge lies outside the button.
    Mouse(LMouse_Move, Global(*c.button, 200, 3), c.button);
    ASSERT_NE(frame.Dragger(), nullptr) << "leaving the pressed button starts the drag";
    EXPECT_FALSE(Headless(*c.button).IsHighlighted());
    const SSLinkList& items = frame.Dragger()->Payload()->Items();
    ASSERT_EQ(items.Count(), 1u);
    const auto& item = *static_cast<const LScrapItem*>(items.First());
    EXPECT_EQ(item.type_code, kCueSheetOpScrapType);
    const Bytes bytes(item.Bytes().begin(), item.Bytes().end());
    LHandle<LScrapData> expected(new LScrapData());
    // The expected item is built with PutCueSheetOp too, so the test compares bytes without
    // repeating their layout.
    ASSERT_TRUE(PutCueSheetOp(*expected, "Recorder", "Recorder", 1, c.operation));
    const auto& wanted = *static_cast<const LScrapItem*>(expected->Items().First());
    EXPECT_EQ(bytes, Bytes(wanted.Bytes().begin(), wanted.Bytes().end()));

    // The list keeps the drags of the earlier cases, so each case counts from its own start.
    const size_t before = drags.size();
    // From here on the moves go to the dragger. The drag runs within this call, which is why the
    // dragger is already gone on the next line.
    Mouse(LMouse_Move, Global(*c.button, 220, 3), frame.Dragger());
    EXPECT_EQ(frame.Dragger(), nullptr) << "the drag ran and ended";
    ASSERT_EQ(drags.size(), before + 1);
    const auto& entries = drags.back().content.data.entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, platform::ClipboardMimeType("CSOP"));
    // The button was pressed but never released over itself, so its operation must not have run.
    EXPECT_FALSE(r.Playing()) << "a drag runs nothing";
  }
  // The record button drags nothing; a press released over play plays.
  Mouse(LMouse_Click, Global(frame.Record(), 3, 3), &frame.Record());
  Mouse(LMouse_Move, Global(frame.Record(), 200, 3), &frame.Record());
  EXPECT_EQ(frame.Dragger(), nullptr);
  Mouse(LMouse_Release, Global(frame.Record(), 200, 3), &frame.Record());
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.Settle();
  Mouse(LMouse_Click, Global(frame.Play(), 3, 3), &frame.Play());
  // A move of one unit stays inside the button: no drag starts, and the release counts as a click.
  Mouse(LMouse_Move, Global(frame.Play(), 4, 3), &frame.Play());
  Mouse(LMouse_Release, Global(frame.Play(), 4, 3), &frame.Play());
  EXPECT_EQ(frame.Dragger(), nullptr);
  EXPECT_TRUE(r.Playing());
  // Playback is requested at once, but the playing state and the light are checked only after the
  // clock has moved.
  r.Run(50);
  EXPECT_EQ(r.driver->PlayState(), CRecDriver::EPlay::kPlaying);
  EXPECT_TRUE(frame.PlayLight());
  EXPECT_TRUE(frame.Play().IsOn());
  EXPECT_FALSE(frame.RecordLight());
  r.window->RunOp("stop");
  r.Settle();
  EXPECT_FALSE(frame.PlayLight());
  EXPECT_FALSE(frame.Play().IsOn());
}

// Keys reach the window as the desktop delivers them: to the focus target
// of the frame of the window just opened.
TEST_F(RecControlFrame, TheWindowOpensWithTheKeysOnTheTransportAndAClickedFieldTakesThem) {
  Recorder& r = *recorder;
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.window->SelectWindow();
  r.Settle();
  CNumVol& fade = r.Frame().Fade();
  const float fade_before = fade.GetValue();
  LKeyState keys;
  const auto press = [&](const char* character) {
    platform::KeyEvent event;
    event.characters = character;
    event.characters_ignoring_modifiers = character;
    // The focus target is asked for at each key, so the same helper reaches the transport now and
    // the field after the click.
    keys.DeliverKeyDown(std::move(event), r.window->FocusTarget(), r.window->Window());
  };
  EXPECT_EQ(r.window->FocusedChild(), nullptr) << "a field took the keys";
  press("3");
  r.Run(50);
  EXPECT_TRUE(r.Playing()) << "3 plays";
  press("2");
  r.Settle();
  EXPECT_FALSE(r.Playing()) << "2 stops";
  // The digits went to the transport and must not have changed the field as well.
  EXPECT_EQ(fade.GetValue(), fade_before);

  const CLPoint origin = fade.GlobalToLocal({0, 0});
  const CLPoint inside{fade.Frame().left + 3 - origin.x, fade.Frame().top + 3 - origin.y};
  // Cleared so that the loop below sees only the messages caused by the click.
  manager.received.clear();
  manager.origins.clear();
  Mouse(LMouse_Click, inside, &fade);
  Mouse(LMouse_Release, inside, &fade);
  // The focus as the application's root gives it to the window that asks.
  for (size_t n = 0; n < manager.received.size(); ++n) {
    if (manager.received[n] == LPane_ReqFocus) static_cast<LPane*>(manager.origins[n])->ChangeState(LPaneState::kFocus);
  }
  EXPECT_TRUE(fade.HasFlags(LPane::kFocused)) << "a click into the field still edits it";
  press("3");
  r.Run(50);
  EXPECT_FALSE(r.Playing()) << "a digit typed into the field is no transport key";
}

TEST_F(RecControlFrame, KeysOneToFourPressZeroStopPlayAndRecordForAMoment) {
  Recorder& r = *recorder;
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.Settle();
  LKeyState keys;
  const auto type = [&](const char* character) {
    platform::KeyEvent event;
    event.characters = character;
    event.characters_ignoring_modifiers = character;
    keys.Update(std::move(event));
    // Sent straight to the window, so the focus plays no part in this test.
    LMessage(LKeyboard_Char, &keys, r.window.get()).Send();
  };
  // Starting 4 s into the recording makes the return to its beginning by key 1 visible.
  r.driver->Locate(r.driver->BaseTime() + 4000);
  type("3");
  EXPECT_TRUE(Headless(r.Frame().Play()).IsHighlighted()) << "shown pressed";
  // The button stays pressed for 125 ms: still highlighted at 124, released by 126.
  r.Run(124);
  EXPECT_TRUE(r.Playing());
  EXPECT_TRUE(Headless(r.Frame().Play()).IsHighlighted());
  r.Run(2);
  EXPECT_FALSE(Headless(r.Frame().Play()).IsHighlighted()) << "released after 125 ms";
  EXPECT_TRUE(r.Frame().Play().IsOn()) << "the running look stays";
  type("2");
  r.Settle();
  EXPECT_FALSE(r.Playing());
  type("1");
  // The beginning is the driver's base time, which need not be 0.
  EXPECT_EQ(r.driver->CurrentTime(), static_cast<int64_t>(r.driver->BaseTime()));
  type("4");
  r.Settle();
  // Only "not idle" is required, as arming may or may not have turned into recording yet.
  EXPECT_NE(r.driver->RecordState(), CRecDriver::ERecord::kIdle) << "armed as by the record button";
  EXPECT_TRUE(r.Frame().Record().IsOn());
  r.Run(50);
  // The light shows recording only, not mere arming, so it is compared with the state instead of a
  // fixed value.
  EXPECT_EQ(r.Frame().RecordLight(), r.driver->RecordState() == CRecDriver::ERecord::kRecording);
  type("2");
  r.Run(50);
  EXPECT_EQ(r.driver->RecordState(), CRecDriver::ERecord::kIdle);
  // Key 5 has no button, so nothing may start.
  type("5");
  EXPECT_FALSE(r.Playing());
}

TEST_F(RecControlFrame, ARestoredStatePlaysOneSecondLaterWhenItPlayedOrLoops) {
  const struct {
    const char* name;
    bool play;
    uint16_t loop_mode;
    // The expected result: playback follows if the state was playing or its loop mode is on.
    bool plays;
  } kCases[] = {
      {"stopped", false, 0, false},
      {"playing", true, 0, true},
      {"looping", false, 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // One window serves all cases, so each sets the loop mode itself and leaves the window
    // stopped.
    Recorder& r = *recorder;
    ASSERT_TRUE(r.window->OpenDocument(sample));
    r.Settle();
    r.Frame().Timecode().LoopModePopup().Select(c.loop_mode);
    r.Changed(r.Frame().Timecode().LoopModePopup());
    if (c.play) r.window->RunOp("play");
    r.Settle();
    // Chunk and keys are both taken before the stop below; afterwards they would no longer say
    // that the window was playing.
    const Bytes chunk = Chunk(*r.window);
    Bytes prefs;
    LVectorStrm stream(prefs);
    LPrefStore store(stream);
    LPrefNode node(store, "module");
    r.window->WriteKeys(node);
    r.window->RunOp("stop");
    r.Settle();

    for (const bool from_keys : {false, true}) {
      SCOPED_TRACE(from_keys ? "keys" : "chunk");
      Recorder other(&manager, host);
      if (from_keys) {
        other.window->ReadKeys(node);
      } else {
        Restore(*other.window, chunk);
      }
      other.Settle();
      EXPECT_FALSE(other.Playing()) << "not at once";
      // The delayed start must already be waiting, and in the stopped case there must be none.
      EXPECT_EQ(other.window->IsPlayPending(), c.plays);
      // The start falls due at 1000 ms, between this check at 990 and the next at 1010.
      other.Run(990);
      EXPECT_FALSE(other.Playing());
      other.Run(20);
      EXPECT_EQ(other.Playing(), c.plays);
      other.driver->Stop();
      other.Settle();
    }
  }
}

TEST_F(RecControlFrame, TheRecGroupKeepsTheLastDocumentAndFadeAndANewWindowStartsWithThatFade) {
  Recorder& r = *recorder;
  ASSERT_TRUE(r.window->OpenDocument(sample));
  r.Settle();
  r.Frame().Fade().SetValue(1.2f);
  r.Fix(r.Frame().Fade());
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode group(store, "rec");
  SaveRecorderGroup(group);
  LStr stored;
  EXPECT_TRUE(group.GetFileSpec("fspec", stored));
  EXPECT_EQ(stored, sample);
  EXPECT_FLOAT_EQ(static_cast<float>(group.GetNum("fadetime", 0)), 1.2f);

  // With the shared values cleared, whatever the new window shows can only come from the group
  // loaded next.
  CRecCtlFrame::LastFadeTime() = 0.0f;
  LastRecorderDocument() = LStr();
  LoadRecorderGroup(group);
  EXPECT_EQ(LastRecorderDocument(), sample);
  // Made after the loading, because a window takes the last fade when it is created.
  Recorder other(&manager, host);
  EXPECT_FLOAT_EQ(other.Frame().Fade().GetValue(), 1.2f);
  EXPECT_FLOAT_EQ(other.driver->FadeTime(), 1.2f);
  // The new, untitled window's Open panel starts at the last document.
  std::vector<platform::FilePanelRequest> asked;
  // Stands in for the user: it notes each request and answers with a cancel, so no document is
  // opened.
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest& request) {
    asked.push_back(request);
    return platform::FilePanelAnswer{};  // cancelled
  });
  EXPECT_TRUE(other.window->DoCommand(LStdCmd_Open));
  // The answer refers to the local list asked, so it is removed before that list goes.
  platform::headless::HeadlessFilePanel().SetUser({});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, platform::FilePanelKind::kOpen);
  EXPECT_EQ(asked[0].directory, std::filesystem::path(files.Path("take.dmx")).parent_path().string());

  // Keys stored before the group held the fade still load per window;
  // a fade beyond the field is held to it.
  LPrefNode node(store, "module");
  // Fifty seconds is beyond the field, so the engine must get kMaxFadeSeconds; 0.7 below is within
  // range and passes unchanged.
  node.PutNum("fadetime", 50.0);
  other.window->ReadKeys(node);
  // (The engine keeps whole milliseconds.)
  EXPECT_NEAR(other.driver->FadeTime(), CRecCtlFrame::kMaxFadeSeconds, 0.001);
  node.PutNum("fadetime", 0.7);
  other.window->ReadKeys(node);
  EXPECT_FLOAT_EQ(other.Frame().Fade().GetValue(), 0.7f);
  EXPECT_NEAR(other.driver->FadeTime(), 0.7, 0.001);
}

}  // namespace

}  // namespace rec_control_frame_test
