// The Recorder's editors in a flow between a Test module and a Monitor, on
// the injected clock: the level editor pulls a channel down over a range
// with fades at both ends and playback shows the ramp; a 16-bit edit of the
// last pair of channels stays inside the frame; the time editor squeezes
// ten seconds into five and playback runs twice as fast, no two recorded
// frames closer than a DMX frame time. Each edit is undone and redone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "levels/test/test_win.h"
#include "sequencing/recorder/rec_document.h"
#include "sequencing/recorder/rec_file.h"
#include "sequencing/recorder_win/rec_level_editor.h"
#include "sequencing/recorder_win/rec_time_editor.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/app/recorder_in_flow.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_editors_test {

namespace {

constexpr uint32_t kLastPair = 511;

// Test module -> Recorder -> Monitor on the injected clock, the Monitor's
// frames noted whole.
class RecorderEditors : public recorder_flow_test::RecorderInFlow {
 protected:
  struct Levels {
    int channel = -1;  // the Test module's channel
    int coarse = -1;   // the last pair of channels
    int fine = -1;
    uint32_t length = 0;
  };

  void SetUp() override {
    layout_support::UseAppResources();  // the window's menus
    BuildFlow();
  }
  void Observe(CDmxFrame& frame) override {
    levels = {frame.LevelAt(kChannel), frame.LevelAt(kLastPair), frame.LevelAt(kLastPair + 1), frame.Length()};
  }
  void Ticks(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Tick();
  }
  Levels Latest() {
    LHostLock lock(host);
    return levels;
  }
  // Chooses a command of the window's menus as a click on its item would.
  void Choose(std::string_view command) {
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, recorder).Send();
  }
  // The enabled item of `command` in the window's own menus after a ready
  // pass; null when there is none.
  LMenuItem* Offered(std::string_view command) {
    CWindowMenuBar* bar = recorder->Window()->MenuBar();
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, recorder).Send();
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenuItem* item = menu->FindEnabledByCommand(command)) return item;
    }
    return nullptr;
  }
  // A click on a button of the Recorder or of its editor, sent to the
  // button's parent.
  void Press(LStdCtl& button) { LMessage(LStdCtl_Selected, &button, button.Parent()).Send(); }
  // Records `ms` milliseconds, the level `level_at(ms)` sent every 20 ms;
  // the recording's first time.
  template <typename LevelAt>
  int64_t Record(uint32_t ms, LevelAt level_at) {
    Press(recorder->RecordButton());
    Tick();
    EXPECT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
    const int64_t start = Driver().CurrentTime();
    for (uint32_t at = 0; at < ms; ++at) {
      if (at % 20 == 0) Send(level_at(at));
      Tick();
    }
    Press(recorder->StopButton());
    Ticks(50);
    EXPECT_TRUE(Driver().HasRecording());
    return start;
  }
  // Plays from the start for `ms` and gives what the Monitor saw each
  // millisecond, by time from the start of playback.
  std::vector<Levels> Play(uint32_t ms) {
    Press(recorder->RewindButton());
    Tick();
    Press(recorder->PlayButton());
    std::vector<Levels> played;
    for (uint32_t at = 0; at < ms; ++at) {
      Tick();
      played.push_back(Latest());
    }
    Press(recorder->StopButton());
    Tick();
    return played;
  }
  // The recording's frame times, read back from its document.
  std::vector<uint32_t> RecordTimes() {
    std::vector<uint8_t> document;
    {
      LVectorStrm out(document);
      EXPECT_TRUE(Driver().WriteDocument(out, {}));
    }
    std::vector<uint8_t> bare;
    LVectorStrm in(document);
    LVectorStrm records(bare);
    SRecSettings settings;
    EXPECT_EQ(ReadRecDocument(in, records, settings), ERecDocRead::kRead);
    CRecFileReader reader(records);
    std::vector<uint32_t> times;
    while (reader.Next()) times.push_back(reader.Time());
    return times;
  }
  // The level at the channel in the recording's frame at `ms` (edit mode
  // shows it on the output).
  std::pair<uint8_t, uint8_t> LevelsAt(int64_t ms, uint32_t channel) {
    Driver().Locate(ms);
    Tick();
    return Driver().GetLevels(channel);
  }

  Levels levels;
};

TEST_F(RecorderEditors, TheLevelEditorRampsAChannelDownAndUpAndA16BitEditStaysInTheFrame) {
  const int64_t start = Record(6000, [](uint32_t) { return uint8_t{200}; });
  // Recorder > Level Editor, checked once chosen.
  ASSERT_NE(Offered(CRecorderWin::kCmdLevelEditor), nullptr);
  EXPECT_TRUE(Offered(CRecorderWin::kCmdNoEditor)->IsChecked());
  Choose(CRecorderWin::kCmdLevelEditor);
  ASSERT_EQ(recorder->EditorMode(), CRecorderWin::EEditor::kLevel);
  EXPECT_TRUE(Offered(CRecorderWin::kCmdLevelEditor)->IsChecked());
  EXPECT_FALSE(Offered(CRecorderWin::kCmdNoEditor)->IsChecked());
  EXPECT_TRUE(Driver().EditMode());
  CPlomRecLvEdF& editor = recorder->LevelEditor();
  EXPECT_TRUE(editor.IsVisible());
  // A new level chosen for the channel shows on the output at once.
  editor.ChannelField().SetValue(kChannel);
  editor.NewLevel().SetLevel(77);
  LMessage(CPlomLevEdit_Change, &editor.NewLevel(), &editor).Send();
  Ticks(50);
  EXPECT_EQ(Latest().channel, 77) << "the output previews the new level";
  // Channel 5 to 0 from 2 s to 4 s, half-second fades.
  editor.Start().SetTime(start + 2000, 1000);
  editor.End().SetTime(start + 4000, 1000);
  editor.FadeIn().SetValue(0.5f);
  editor.FadeOut().SetValue(0.5f);
  editor.ChannelField().SetValue(kChannel);
  editor.NewLevel().SetLevel(0);
  Press(editor.ApplyButton());
  Ticks(5);
  EXPECT_TRUE(recorder->IsModified());
  // The fields count in frames of 1/30 s.
  EXPECT_EQ(Driver().CurrentTime(), editor.Start().GetTime(1000) - 1000) << "located one second before the edit";
  EXPECT_EQ(LevelsAt(start + 3000, kChannel).first, 0);
  // Undo gives back the recording before the edit, Redo the edit.
  ASSERT_TRUE(recorder->CanUndo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  Ticks(5);
  EXPECT_EQ(LevelsAt(start + 3000, kChannel).first, 200);
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  Ticks(5);
  EXPECT_EQ(LevelsAt(start + 3000, kChannel).first, 0);

  // Played without the editor: 200, down to 0 over half a second, 0, up
  // again, 200; each within a frame time of where the fades put it.
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdNoEditor));
  EXPECT_FALSE(Driver().EditMode());
  const std::vector<Levels> played = Play(5900);
  const auto at = [&](uint32_t ms) { return played.at(ms).channel; };
  for (uint32_t ms = 100; ms < 1450; ms += 50) EXPECT_EQ(at(ms), 200) << ms;
  for (uint32_t ms = 2050; ms < 3950; ms += 50) EXPECT_EQ(at(ms), 0) << ms;
  for (uint32_t ms = 4550; ms < 5900; ms += 50) EXPECT_EQ(at(ms), 200) << ms;
  EXPECT_NEAR(at(1750), 100, 25) << "half way down the fade in";
  EXPECT_NEAR(at(4250), 100, 25) << "half way up the fade out";
  for (uint32_t ms = 1500; ms < 2000; ++ms) EXPECT_LE(at(ms + 1), at(ms)) << "the ramp only falls";
  for (uint32_t ms = 4000; ms < 4500; ++ms) EXPECT_GE(at(ms + 1), at(ms)) << "the ramp only rises";

  // 16 bits on the last pair: the field stops at 511, the fine byte lands
  // on 512 and nothing is written past the frame.
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdLevelEditor));
  editor.SetSixteen(true);
  editor.ChannelField().SetValue(512);
  EXPECT_EQ(editor.Channel(), kLastPair);
  editor.FadeIn().SetValue(0);
  editor.FadeOut().SetValue(0);
  editor.NewLevel().SetLevel(0x1234);
  Press(editor.ApplyButton());
  Ticks(5);
  EXPECT_EQ(LevelsAt(start + 3000, kLastPair), std::make_pair(uint8_t{0x12}, uint8_t{0x34}));
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdNoEditor));
  const std::vector<Levels> sixteen = Play(3500);
  EXPECT_EQ(sixteen.at(3000).coarse, 0x12);
  EXPECT_EQ(sixteen.at(3000).fine, 0x34);
  EXPECT_EQ(sixteen.at(3000).channel, 0) << "the earlier edit stays";
  for (const Levels& frame : sixteen) EXPECT_LE(frame.length, CDmxFrame::kMaxSlots + 1);
}

TEST_F(RecorderEditors, TheTimeEditorSqueezesTenSecondsIntoFiveAndPlaybackRunsTwiceAsFast) {
  // A new level every 100 ms, sent every 20 ms.
  const auto level_at = [](uint32_t ms) { return static_cast<uint8_t>(10 + ms / 100); };
  // Before anything is recorded there is nothing to edit or to undo.
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdTimeEditor));
  CPlomRecTmEdF& editor = recorder->TimeEditor();
  Press(editor.ApplyButton());
  EXPECT_FALSE(recorder->IsModified());
  EXPECT_FALSE(recorder->CanUndo());
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdNoEditor));

  const int64_t start = Record(10000, level_at);
  const std::vector<uint32_t> before = RecordTimes();
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdTimeEditor));
  EXPECT_TRUE(editor.IsVisible());
  editor.SourceStart().SetTime(start, 1000);
  editor.SourceEnd().SetTime(start + 10000, 1000);
  editor.DestStart().SetTime(start, 1000);
  editor.DestEnd().SetTime(start + 5000, 1000);
  Press(editor.ApplyButton());
  Ticks(5);
  EXPECT_TRUE(recorder->IsModified());
  EXPECT_EQ(Driver().CurrentTime(), editor.DestStart().GetTime(1000) - 1000)
      << "located one second before the destination";

  const std::vector<uint32_t> after = RecordTimes();
  ASSERT_GT(after.size(), 100u);
  EXPECT_LT(after.size(), before.size()) << "frames squeezed closer than a frame time are dropped";
  for (size_t i = 1; i < after.size(); ++i) {
    EXPECT_GE(after[i], after[i - 1] + SRecTimeEdit::kMinSpacingMs) << "frames " << i - 1 << " and " << i;
  }
  // The last frame of a dropped run may follow one frame time later.
  EXPECT_LE(after.back(), start + 5000 + SRecTimeEdit::kMinSpacingMs);

  // Each level shows at half the time it was recorded at.
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdNoEditor));
  const std::vector<Levels> played = Play(5200);
  for (uint32_t recorded = 500; recorded < 9800; recorded += 500) {
    SCOPED_TRACE(recorded);
    const uint32_t at = recorded / 2 + 25;  // inside the level's 50 ms
    EXPECT_NEAR(played.at(at).channel, level_at(recorded), 1);
  }

  // Undo gives back the ten-second recording, Redo the squeezed one.
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  Ticks(5);
  EXPECT_EQ(RecordTimes(), before);
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  Ticks(5);
  EXPECT_EQ(RecordTimes(), after);
  // An edit applied after an Undo can be undone in its turn; nothing is
  // left to redo.
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  Ticks(5);
  ASSERT_TRUE(recorder->DoCommand(CRecorderWin::kCmdTimeEditor));
  Press(editor.ApplyButton());
  Ticks(5);
  EXPECT_EQ(RecordTimes(), after);
  EXPECT_TRUE(recorder->CanUndo());
  EXPECT_FALSE(recorder->CanRedo());
}

}  // namespace

}  // namespace application_recorder_editors_test
