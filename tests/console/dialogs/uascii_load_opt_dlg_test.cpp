// The USITT load options dialog: it offers only what the scanned file
// holds, and enables "locate cues" only while GROUP or SUB lists are read.
#include "console/dialogs/uascii_load_opt_dlg.h"

#include <gtest/gtest.h>

#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace uascii_load_opt_dlg_test {

namespace {

using control_support::Headless;

class UAsciiLoadOptDlg : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  control_support::Dialog owner;  // passes every message back, so clicks are not vetoed
};

// Shown and active, as while it runs, so that its controls take clicks.
void Activate(CUAsciiLoadOptDlg& dialog) {
  dialog.ChangeState(LPaneState::kShown);
  dialog.ChangeState(LPaneState::kActivate);
}

TEST_F(UAsciiLoadOptDlg, GroupListsOnPagesOneAndThreeOfferGroupAndThreePages) {
  CUAsciiLoadOptDlg dialog(&owner, nullptr);
  Activate(dialog);
  SUAsciiScan scan;
  scan.group_page = 3;
  dialog.Prepare(scan, true);
  EXPECT_FALSE(dialog.KindRadio(0).IsEnabled());
  EXPECT_TRUE(dialog.KindRadio(1).IsEnabled());
  EXPECT_FALSE(dialog.KindRadio(2).IsEnabled());
  EXPECT_TRUE(dialog.KindRadio(1).IsChecked());
  EXPECT_FALSE(dialog.PatchBox().IsEnabled());  // no PATCH line
  EXPECT_TRUE(dialog.PageField().IsEnabled());
  EXPECT_EQ(dialog.PageField().Max(), 3.0f);
  EXPECT_EQ(dialog.PageField().Min(), 1.0f);
  EXPECT_TRUE(dialog.LocateBox().IsEnabled());
  dialog.PageField().SetValue(3);
  ASSERT_TRUE(Headless(dialog.LocateBox()).Click());
  const CUAsciiLoadOptions options = dialog.Options();
  EXPECT_FALSE(options.cues);
  EXPECT_TRUE(options.groups);
  EXPECT_FALSE(options.subs);
  EXPECT_EQ(options.page, 3u);
  EXPECT_TRUE(options.locate);
}

TEST_F(UAsciiLoadOptDlg, LocateFollowsTheKindAndThePatchNeedsATarget) {
  CUAsciiLoadOptDlg dialog(&owner, nullptr);
  Activate(dialog);
  SUAsciiScan scan;
  scan.cue_page = 1;
  scan.sub_page = 1;
  scan.patch_page = 1;
  dialog.Prepare(scan, false);
  EXPECT_TRUE(dialog.KindRadio(0).IsChecked());
  EXPECT_FALSE(dialog.PatchBox().IsEnabled());  // no Patch bay to take it
  EXPECT_FALSE(dialog.PageField().IsEnabled());
  EXPECT_FALSE(dialog.LocateBox().IsEnabled());
  ASSERT_TRUE(Headless(dialog.KindRadio(2)).Click());
  EXPECT_TRUE(dialog.LocateBox().IsEnabled());
  ASSERT_TRUE(Headless(dialog.KindRadio(0)).Click());
  EXPECT_FALSE(dialog.LocateBox().IsEnabled());
  EXPECT_FALSE(dialog.Options().locate);

  dialog.Prepare(scan, true);
  EXPECT_TRUE(dialog.PatchBox().IsEnabled());
  ASSERT_TRUE(Headless(dialog.PatchBox()).Click());
  EXPECT_TRUE(dialog.ReadPatch());
}

}  // namespace

}  // namespace uascii_load_opt_dlg_test
