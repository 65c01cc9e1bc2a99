// The automatic-apply dialog: its level and channel texts, the range ring,
// and what a run answers and remembers.
// tests/console/dialogs/auto_apply_dlg.png is a picture of the dialog for review, made
// with: quorvane-shot scene autoapply tests/console/dialogs/auto_apply_dlg.png
#include "console/dialogs/auto_apply_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace auto_apply_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CAutoApplyDlg>;

// Tests reach the dialog in two ways. Some build it directly on root and read its texts and range
// without running it. The others call RunAutoApplyDialog, which hands the dialog to root.on_step,
// where the script clicks and ends the run with Ok or Cancel.
class AutoApplyDialog : public window_support::WindowTest {
 protected:
  AutoApplyDialog() { layout_support::UseAppResources(); }
  Root root;
};

TEST_F(AutoApplyDialog, LevelsShowTheirPercent) {
  struct Case {
    uint16_t level;
    bool wide;
    const char* text;
  };
  // Narrow levels are a share of 255 rounded to a whole percent: 1 is 0.39, shown as 0, and 2 is
  // 0.78, shown as 1. Wide levels are a share of 65535 with two decimals.
  const Case cases[] = {
      {255, false, "255 (100%)"},
      {128, false, "128 (50%)"},
      {1, false, "1 (0%)"},
      {2, false, "2 (1%)"},
      {65535, true, "65535 (100.00%)"},
      {0, true, "0 (0.00%)"},
      {32768, true, "32768 (50.00%)"},
  };
  CAutoApplyDlg dialog(&root, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.wide) {
      dialog.SetNewLevel16(c.level);
      dialog.SetOldLevel16(c.level);
    } else {
      dialog.SetNewLevel(static_cast<uint8_t>(c.level));
      dialog.SetOldLevel(static_cast<uint8_t>(c.level));
    }
    EXPECT_EQ(dialog.NewLevelText(), c.text);
    EXPECT_EQ(dialog.OldLevelText(), c.text);
  }
}

TEST_F(AutoApplyDialog, FurtherChannelsFollowTheChannelNumber) {
  LStrListResRef texts;
  texts.Open(LResKey(kAutoApplyDlgName), nullptr, kResTypeStrings);
  // The expected wording comes from the dialog's own string list, so rewording the resource does
  // not break the test.
  std::string suffix(texts.GetString(13).View());
  // Must stop here when the placeholder is gone, since replace at npos would throw.
  ASSERT_NE(suffix.find("%0"), std::string::npos);
  suffix.replace(suffix.find("%0"), 2, "3");

  CAutoApplyDlg dialog(&root, nullptr);
  dialog.SetChannel(12, 0);
  EXPECT_EQ(dialog.ChannelText(), "12");
  dialog.SetChannel(12, 3);
  EXPECT_EQ(dialog.ChannelText(), "12" + suffix);
}

TEST_F(AutoApplyDialog, TheRangesFormOneRing) {
  CAutoApplyDlg dialog(&root, nullptr);
  EXPECT_EQ(dialog.GetRange(), CAutoApplyDlg::kNoRange) << "no range is on when built";
  dialog.SetRange(3);
  EXPECT_EQ(dialog.GetRange(), 3u);
  dialog.RangeButton(6).SendSelected();  // the user clicks the last range
  EXPECT_EQ(dialog.GetRange(), 6u);
  EXPECT_FALSE(dialog.RangeButton(3).IsChecked());
  dialog.RangeButton(6).SendSelected();  // clicking it again cannot clear the choice
  EXPECT_EQ(dialog.GetRange(), 6u);
  // One past the last range, 6, so the ring is cleared instead of keeping 6.
  dialog.SetRange(7);
  EXPECT_EQ(dialog.GetRange(), CAutoApplyDlg::kNoRange);
}

TEST_F(AutoApplyDialog, OkRemembersTheChoiceAndCancelKeepsTheOldOne) {
  const SAutoApplyShown shown{12, 0, 200, 100, false};
  uint32_t remembered = 0;
  root.on_step = [](CAutoApplyDlg& dialog, int) {
    dialog.RangeButton(5).SendSelected();
    Root::Ok(dialog);
  };
  EXPECT_EQ(RunAutoApplyDialog(&root, nullptr, shown, remembered), 5u);
  EXPECT_EQ(remembered, 5u);

  // No range has this number, so the later check for 5 also proves that the script ran.
  uint32_t shown_range = 99;
  root.on_step = [&](CAutoApplyDlg& dialog, int) {
    shown_range = dialog.GetRange();
    dialog.RangeButton(1).SendSelected();
    Root::Cancel(dialog);
  };
  // Cancel answers nullopt, which differs from kNoRange, the answer to OK with no range on.
  EXPECT_EQ(RunAutoApplyDialog(&root, nullptr, shown, remembered), std::nullopt);
  EXPECT_EQ(shown_range, 5u) << "the reopened dialog shows the remembered choice";
  EXPECT_EQ(remembered, 5u);
}

TEST_F(AutoApplyDialog, ConfirmingWithNoRangeOnAnswersNone) {
  // A remembered value past the ring opens the dialog with no range on, and OK then overwrites the
  // 9.
  uint32_t remembered = 9;
  root.on_step = [](CAutoApplyDlg& dialog, int) { Root::Ok(dialog); };
  EXPECT_EQ(RunAutoApplyDialog(&root, nullptr, SAutoApplyShown{}, remembered), CAutoApplyDlg::kNoRange);
  EXPECT_EQ(remembered, CAutoApplyDlg::kNoRange);
}

}  // namespace

}  // namespace auto_apply_dlg_test
