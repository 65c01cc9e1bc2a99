// The channel edit dialog: what each mode does to the selected channels'
// levels, the coupled level and percent, the refusal of typed values out of
// range, and one undo step for all applications of a run.
// tests/console/dialogs/channel_edit_dlg.png is a picture of the dialog for review, made
// with: quorvane-shot scene csledit tests/console/dialogs/channel_edit_dlg.png
#include "console/dialogs/channel_edit_dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "platform/headless/system_services_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace channel_edit_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CChannelEditDlg>;

// Group 0 levels of channels 0..n-1.
std::vector<uint8_t> Levels(const CCslState& state, uint32_t n, uint32_t from = 0) {
  std::vector<uint8_t> out;
  // Channels count from 0 here, so n 4 with from 508 reads 508 to 511, the end of the channel
  // range.
  for (uint32_t c = from; c < from + n; ++c) out.push_back(state.GetGroupLevel(0, c));
  return out;
}

// Writes group 0 from channel from upwards. The null first argument keeps this preparation out of
// the undo buffer, which the dialog tests rely on when they expect CanUndo to be false.
void SetLevels(CCslState& state, uint32_t from, const std::vector<uint8_t>& levels) {
  for (size_t i = 0; i < levels.size(); ++i)
    state.SetGroupLevel(nullptr, 0, from + static_cast<uint32_t>(i), levels[i]);
}

TEST(ChannelEdit, EachModeChangesTheSelectedChannels) {
  struct Case {
    const char* what;
    SChannelEdit edit;
    std::vector<uint32_t> channels;
    uint32_t shown_from;
    std::vector<uint8_t> before;  // from channel shown_from
    std::vector<uint8_t> after;
  };
  // The copy target counts from 1 while the channel list counts from 0. Target 2 puts levels 1 2 3
  // on channels 1 to 3, giving 1 1 2 3; copying upwards in place would smear the first level into
  // 1 1 1 1. Target 510 is channel 509, so of the five levels 10 to 14 just 10, 11 and 12 fit
  // before the end. A rotation carries the level that drops off one end round to the other.
  const Case cases[] = {
      {"set a level", {SChannelEdit::kSetLevel, 77, 1}, {0, 2}, 0, {1, 2, 3}, {77, 2, 77}},
      {"rotate towards the first", {SChannelEdit::kRotateToFirst, 0, 1}, {0, 1, 2}, 0, {1, 2, 3}, {2, 3, 1}},
      {"rotate towards the last", {SChannelEdit::kRotateToLast, 0, 1}, {0, 1, 2}, 0, {1, 2, 3}, {3, 1, 2}},
      {"copy onto an overlapping block", {SChannelEdit::kCopy, 0, 2}, {0, 1, 2}, 0, {1, 2, 3, 0}, {1, 1, 2, 3}},
      {"copy past the last channel",
       {SChannelEdit::kCopy, 0, 510},
       {9, 10, 11, 12, 13},
       508,
       {0, 0, 0, 0},
       {0, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCslState state;
    SetLevels(state, c.shown_from, c.before);
    // Source levels for the last case. Channels 9 to 13 lie outside the windows compared, 0 to 3
    // and 508 to 511, so the other cases are not disturbed.
    SetLevels(state, 9, {10, 11, 12, 13, 14});
    ApplyChannelEdit(state, nullptr, 0, c.channels, c.edit);
    EXPECT_EQ(Levels(state, static_cast<uint32_t>(c.after.size()), c.shown_from), c.after);
    EXPECT_EQ(state.GetGroupLevel(1, c.channels.front()), 0) << "the other group keeps its levels";
  }
}

// Gives RunChannelEditDialog what it works on: the levels through context.state and an undo host
// whose buffer the tests inspect. State is declared before context, which points to it, and so
// outlives it.
class ChannelEditDialog : public window_support::WindowTest {
 protected:
  ChannelEditDialog() {
    layout_support::UseAppResources();
    // The beep count lives outside the fixture, so it starts from zero here for the exact count
    // checked later.
    platform::headless::ResetBeepCount();
    context.state = &state;
  }

  // Setting the text alone does not bring the coupled fields up to date; the CNumVol_Fix message
  // from the field tells the dialog that the entry is finished.
  static void Fix(CChannelEditDlg& dialog, CNumVol& field, const char* text) {
    field.SetNumText(text);
    LMessage(CNumVol_Fix, &field, &dialog).Send();
  }

  Root root;
  rec_test::UndoHost undo;
  CCslState state;
  CConsoleContext context;
};

TEST_F(ChannelEditDialog, LevelAndPercentFollowEachOther) {
  CChannelEditDlg dialog(&root, nullptr);
  // 128 of 255 is 50.2 percent, shown as 50. Going back, 50 percent is 127.5, which rounds up to
  // 128, so this pair survives the round trip.
  Fix(dialog, dialog.LevelField(), "128");
  EXPECT_EQ(dialog.PercentField().GetText(), "50");
  Fix(dialog, dialog.PercentField(), "50");
  EXPECT_EQ(dialog.LevelField().GetText(), "128");
  Fix(dialog, dialog.PercentField(), "100");
  EXPECT_EQ(dialog.LevelField().GetText(), "255");
}

TEST_F(ChannelEditDialog, EachModeShowsItsOwnFields) {
  CChannelEditDlg dialog(&root, nullptr);
  // Channels 9 to 13 are five, so a copy to 510 would end at 514 and the shown end is held to 512.
  // From 20 the block ends at 24.
  dialog.SetChannels(9, 13);
  dialog.SetEdit({SChannelEdit::kCopy, 0, 510});
  EXPECT_TRUE(dialog.TargetField().IsVisible());
  EXPECT_FALSE(dialog.LevelField().IsVisible());
  EXPECT_EQ(dialog.TargetEndText(), " - 512");
  Fix(dialog, dialog.TargetField(), "20");
  EXPECT_EQ(dialog.TargetEndText(), " - 24");

  dialog.ModeButton(SChannelEdit::kSetLevel).SendSelected();
  EXPECT_TRUE(dialog.LevelField().IsVisible());
  EXPECT_TRUE(dialog.PercentField().IsVisible());
  EXPECT_FALSE(dialog.TargetField().IsVisible());
  dialog.ModeButton(SChannelEdit::kRotateToLast).SendSelected();
  EXPECT_FALSE(dialog.LevelField().IsVisible());
  EXPECT_FALSE(dialog.TargetField().IsVisible());
  EXPECT_EQ(dialog.Edit().mode, SChannelEdit::kRotateToLast);
}

TEST_F(ChannelEditDialog, ATypedValueOutOfRangeIsRefusedWithABeep) {
  SetLevels(state, 0, {1, 2, 3});
  const std::vector<uint32_t> selected = {0, 1, 2};
  // The kept level 9 differs from both typed values, so a refused entry that leaked into last
  // would show.
  SChannelEdit last{SChannelEdit::kSetLevel, 9, 1};
  std::vector<uint8_t> after_refusal;
  // An OK does not end the run, whether it is refused or applied: the script is called again with
  // the next step number until it cancels.
  root.on_step = [&](CChannelEditDlg& dialog, int step) {
    switch (step) {
      case 1:
        dialog.LevelField().SetNumText("300");
        LMessage(LNumEdit_Enter, &dialog.LevelField(), &dialog).Send();  // Return in the field
        EXPECT_EQ(dialog.LevelField().GetText(), "300") << "the entry stays to be corrected";
        Root::Ok(dialog);
        break;
      case 2:
        after_refusal = Levels(state, 3);
        dialog.LevelField().SetNumText("-1");
        Root::Ok(dialog);
        break;
      default:
        Root::Cancel(dialog);
    }
  };
  RunChannelEditDialog(&root, nullptr, &undo, context, 0, selected, last);
  EXPECT_EQ(after_refusal, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Levels(state, 3), (std::vector<uint8_t>{1, 2, 3}));
  // One beep for Return on 300, one for OK with 300 still in the field, and one for OK on -1.
  EXPECT_EQ(platform::headless::BeepCount(), 3);
  EXPECT_EQ(last.level, 9) << "nothing applied, nothing kept";
  EXPECT_FALSE(undo.buffer.CanUndo());
}

TEST_F(ChannelEditDialog, ApplicationsOfOneRunAreOneUndoStepAndTheEditIsKept) {
  SetLevels(state, 0, {1, 2, 3});
  const std::vector<uint32_t> selected = {2, 0, 1};  // any order
  SChannelEdit last{SChannelEdit::kRotateToFirst, 0, 1};
  std::vector<uint8_t> after_first;
  root.on_step = [&](CChannelEditDlg& dialog, int step) {
    if (step == 1) {
      // The texts count channels from 1 and follow the sorted selection: 2, 0, 1 shows 1 as the
      // first and 3 as the last.
      EXPECT_NE(dialog.FirstText().find('1'), std::string::npos);
      EXPECT_NE(dialog.LastText().find('3'), std::string::npos);
      Root::Ok(dialog);
    } else if (step == 2) {
      after_first = Levels(state, 3);
      dialog.ModeButton(SChannelEdit::kSetLevel).SendSelected();
      // OK has to read the field itself, since no fix message was sent for this text.
      dialog.LevelField().SetNumText("200");  // typed, not yet fixed
      Root::Ok(dialog);
    } else {
      Root::Cancel(dialog);
    }
  };
  RunChannelEditDialog(&root, nullptr, &undo, context, 0, selected, last);
  EXPECT_EQ(after_first, (std::vector<uint8_t>{2, 3, 1}));
  EXPECT_EQ(Levels(state, 3), (std::vector<uint8_t>{200, 200, 200}));
  EXPECT_EQ(last.mode, SChannelEdit::kSetLevel);
  EXPECT_EQ(last.level, 200);
  // A single undo goes from 200 200 200 straight back to 1 2 3, past the rotated 2 3 1, and leaves
  // nothing more to undo.
  ASSERT_TRUE(undo.buffer.Replay(false));
  EXPECT_EQ(Levels(state, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(undo.buffer.CanUndo());
}

}  // namespace

}  // namespace channel_edit_dlg_test
