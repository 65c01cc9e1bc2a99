// The time editor frame laid out from the application's resources: each
// range's start, end and length stay in agreement whichever the user
// changes, the take buttons copy the position and the source range, and the
// edit follows the fields.
#include "sequencing/recorder_win/rec_time_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_time_editor_test {

namespace {

// The editor reads the position through a callback into the fixture, so a test changes `position`
// before it presses a take button.
class TimeEditor : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    editor = std::make_unique<CPlomRecTmEdF>(&frame, [this] { return position; });
    editor->SetFrame({0, 0, editor->PrefWidth(0), editor->PrefHeight(0)});
    dialog.Take();
  }
  void TearDown() override { editor.reset(); }
  // A typed and finished time in a field.
  void Enter(CTimeEdit& field, int64_t ms) {
    // With 1000 units to the second, times are in milliseconds. The message to the parent is what
    // makes the editor bring the range's other two fields into line.
    field.SetTime(ms, 1000);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }
  void Press(CStateButton& button) { LMessage(LStdCtl_Selected, &button, editor.get()).Send(); }

  int64_t position = 0;
  std::unique_ptr<CPlomRecTmEdF> editor;
};

TEST_F(TimeEditor, ARangesStartEndAndLengthStayInAgreement) {
  CTimeEdit& start = editor->SourceStart();
  CTimeEdit& end = editor->SourceEnd();
  CTimeEdit& length = editor->SourceLength();
  // The rows are steps on one editor, not separate cases: each starts from the range the row
  // before it left, so their order matters.
  const struct {
    const char* what;
    CTimeEdit* field;
    int64_t ms;
    int64_t start, end, length;
  } kSteps[] = {
      {"end set", &end, 10000, 0, 10000, 10000},
      {"start set inside", &start, 2000, 2000, 10000, 8000},
      {"length set: the end moves", &length, 3000, 2000, 5000, 3000},
      {"start past the end: the end follows", &start, 7000, 7000, 7000, 0},
      {"end before the start: the start follows", &end, 4000, 4000, 4000, 0},
      {"length again", &length, 1000, 4000, 5000, 1000},
  };
  // All three fields are checked after each step. From 2000 to 5000, for instance, a start of 7000
  // drags the end along to 7000 and leaves a length of 0.
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.what);
    Enter(*step.field, step.ms);
    EXPECT_EQ(start.GetTime(1000), step.start);
    EXPECT_EQ(end.GetTime(1000), step.end);
    EXPECT_EQ(length.GetTime(1000), step.length);
  }
}

TEST_F(TimeEditor, TakeButtonsCopyThePositionAndTheSourceRange) {
  // The end is taken first, so that the start taken at 2000 lies before it and pushes nothing.
  position = 10000;
  Press(editor->TakeSourceEnd());
  position = 2000;
  Press(editor->TakeSourceStart());
  EXPECT_EQ(editor->SourceLength().GetTime(1000), 8000);
  // The position is still 2000, yet the destination's end becomes 10000: these buttons copy the
  // source range, not the position.
  Press(editor->TakeDestStart());
  Press(editor->TakeDestEnd());
  EXPECT_EQ(editor->DestStart().GetTime(1000), 2000);
  EXPECT_EQ(editor->DestEnd().GetTime(1000), 10000);
  EXPECT_EQ(editor->DestLength().GetTime(1000), 8000);
  // A length counts from the start, so 2000 + 4000 puts the end at 6000. This also makes the
  // destination differ from the source before its length is taken again.
  Enter(editor->DestLength(), 4000);
  EXPECT_EQ(editor->DestEnd().GetTime(1000), 6000);
  // Only the length is copied: the start stays at 2000, and 2000 + 8000 gives 10000.
  Press(editor->TakeDestLength());
  EXPECT_EQ(editor->DestEnd().GetTime(1000), 10000) << "the destination takes the source's length";
}

TEST_F(TimeEditor, TheEditFollowsTheFieldsAndApplyTellsTheOwner) {
  // The two ranges get different lengths, so an edit that mixed up source and destination would
  // show.
  Enter(editor->SourceEnd(), 10000);
  Enter(editor->DestEnd(), 5000);
  editor->KeepBox().SetChecked(true);
  Enter(editor->Settle(), 2000);
  const SRecTimeEdit edit = editor->Edit();
  EXPECT_EQ(edit.source_start_ms, 0);
  EXPECT_EQ(edit.source_end_ms, 10000);
  EXPECT_EQ(edit.dest_start_ms, 0);
  EXPECT_EQ(edit.dest_end_ms, 5000);
  EXPECT_TRUE(edit.keep_rest);
  EXPECT_EQ(edit.settle_ms, 2000);
  // Earlier entries may have told the owner things too; dropping them ties what is seen next to
  // the button.
  dialog.Take();
  LMessage(LStdCtl_Selected, &editor->ApplyButton(), editor.get()).Send();
  const std::vector<std::string> seen = dialog.Take();
  EXPECT_NE(std::find(seen.begin(), seen.end(), CPlomRecTmEdF_Apply), seen.end());
}

TEST_F(TimeEditor, ItsControlsLieInsideItWithoutOverlapping) {
  editor->Relayout();
  layout_support::ExpectChildrenInsideApart(*editor, false);
}

}  // namespace

}  // namespace rec_time_editor_test
