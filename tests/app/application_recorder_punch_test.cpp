// The Recorder punches a pass into a recording, in a flow Test module ->
// Recorder -> Monitor on the injected clock: ten seconds of one pattern of
// levels are recorded, then, while the recording plays, Record at 3 s and
// Stop at 6 s record a pass of another pattern. Played back, the Monitor
// shows the pass's levels from 3 s to 6 s and the old ones before and after;
// Undo gives back the old recording throughout, Redo the merged one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "levels/test/test_win.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/app/recorder_in_flow.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_punch_test {

namespace {

using recorder_flow_test::ExpectPlayed;
using recorder_flow_test::Timed;

class RecorderPunchIn : public recorder_flow_test::RecorderInFlow {
 protected:
  static constexpr int64_t kLength = 10000;
  static constexpr int64_t kPassStart = 3000;
  static constexpr int64_t kPassEnd = 6000;
  static constexpr int64_t kStepMs = 250;

  void Settle() {
    for (int i = 0; i < 50; ++i) Tick();
  }
  // The transport time from the recording's start.
  int64_t Now() { return Driver().CurrentTime() - origin; }
  // Until the transport reaches `end`: the Test module sends a new level
  // every 250 ms from `first` on (first, first + 1, ...), noted in `sent`.
  void SendSteps(int64_t end, int first, Timed& sent) {
    int64_t next = Now();
    for (int level = first, guard = 0; Now() < end && guard < 2 * kLength; ++guard) {
      if (Now() >= next) {
        test->FieldAt(CTestWin::kLevel).SetValue(static_cast<float>(level));
        test->Apply();
        sent.push_back({Now(), level});
        ++level;
        next += kStepMs;
      }
      Tick();
    }
  }
  // Plays the recording from its start to its end and answers each level
  // the Monitor showed, with the time it first showed it.
  Timed PlayAll() {
    Press(recorder->RewindButton());
    Tick();
    {
      LHostLock lock(host);
      seen = -1;
    }
    Press(recorder->PlayButton());
    Timed played;
    for (int64_t ms = 0; ms < kLength + 500 && Now() < kLength + 200; ++ms) {
      Tick();
      LHostLock lock(host);
      if (seen >= 0 && (played.empty() || played.back().second != seen)) played.push_back({Now(), seen});
    }
    recorder->RunOp("stop");
    Tick();
    return played;
  }
  int64_t origin = 0;
};

TEST_F(RecorderPunchIn, APassFromThreeToSixSecondsReplacesOnlyItsRangeAndUndoRedoSwapIt) {
  // Ten seconds of levels 1, 2, 3, ... a step every 250 ms.
  Press(recorder->RecordButton());
  Tick();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
  origin = Driver().CurrentTime();
  Timed old_levels;
  SendSteps(kLength, 1, old_levels);
  Press(recorder->StopButton());
  Settle();
  ASSERT_TRUE(Driver().HasRecording());

  // Played from the start; Record at 3 s stops the playback and starts the
  // pass at once, on the same transport time; Stop at 6 s ends it.
  Press(recorder->RewindButton());
  Tick();
  Press(recorder->PlayButton());
  for (int64_t ms = 0; ms < kPassStart + 500 && Now() < kPassStart; ++ms) Tick();
  Press(recorder->RecordButton());
  Tick();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kRecording);
  ASSERT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);
  Timed pass;
  SendSteps(kPassEnd, 100, pass);
  Press(recorder->StopButton());
  Settle();
  ASSERT_EQ(Driver().RecordState(), CRecDriver::ERecord::kIdle);
  ASSERT_FALSE(pass.empty());
  ASSERT_GE(pass.front().first, kPassStart);
  ASSERT_LT(pass.back().first, kPassEnd);

  // The merged recording: the old levels before the pass's first frame, the
  // pass, then the old levels again from the pass's last frame on.
  Timed merged;
  for (const auto& step : old_levels) {
    if (step.first < pass.front().first) merged.push_back(step);
  }
  merged.insert(merged.end(), pass.begin(), pass.end());
  for (const auto& step : old_levels) {
    if (step.first >= pass.back().first) merged.push_back(step);
  }
  {
    SCOPED_TRACE("merged");
    const Timed played = PlayAll();
    ExpectPlayed(played, merged);
    // The pass's levels only from 3 s to 6 s, the old ones only outside.
    for (const auto& [ms, level] : played) {
      const bool inside = level >= 100 ? ms >= kPassStart && ms < kPassEnd : ms <= kPassStart || ms >= kPassEnd;
      EXPECT_TRUE(inside) << "at " << ms << " ms: " << level;
    }
  }
  EXPECT_TRUE(recorder->IsModified());

  ASSERT_TRUE(recorder->CanUndo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Undo));
  {
    SCOPED_TRACE("undone");
    ExpectPlayed(PlayAll(), old_levels);
  }
  ASSERT_TRUE(recorder->CanRedo());
  ASSERT_TRUE(recorder->DoCommand(LStdCmd_Redo));
  {
    SCOPED_TRACE("redone");
    ExpectPlayed(PlayAll(), merged);
  }
}

}  // namespace

}  // namespace application_recorder_punch_test
