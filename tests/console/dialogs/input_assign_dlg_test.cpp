// The input-assignment dialog: OK stores the six values, each within its
// range, and hands them to the output computation; Cancel stores nothing.
#include "console/dialogs/input_assign_dlg.h"

#include <gtest/gtest.h>

#include "console/window/console_context.h"
#include "tests/support/console_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace input_assign_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CInputAssignDlg>;

class InputAssignDialog : public window_support::WindowTest {
 protected:
  InputAssignDialog() {
    layout_support::UseAppResources();
    context.output = &console.output;
  }
  Root root;
  engine_test::ManualHost host;
  console_test::ConsoleEngine console{&host};
  CConsoleContext context;
};

TEST_F(InputAssignDialog, OkStoresEveryValueWithinItsRange) {
  SInputAssign assign;
  assign.inputs = {3, 4, 5, 6, 7};
  root.on_step = [](CInputAssignDlg& dialog, int) {
    EXPECT_EQ(dialog.SlotField(CInputAssignDlg::kSubXfade).GetText(), "5");
    EXPECT_EQ(dialog.SceneMixField().GetText(), "7");
    dialog.SlotField(CInputAssignDlg::kMaster).SetNumText("600");  // typed past the last slot
    dialog.SlotField(CInputAssignDlg::kAutoTrigger).SetNumText("0");
    dialog.SceneMixField().SetNumText("0");  // the scene mix has no "none"
    dialog.ToggleBox().SendSelected();
    Root::Ok(dialog);
  };
  ASSERT_TRUE(RunInputAssignDialog(&root, nullptr, context, assign));
  EXPECT_EQ(assign.inputs.master, 512);
  EXPECT_EQ(assign.inputs.main_xfade, 4);
  EXPECT_EQ(assign.inputs.sub_xfade, 5);
  EXPECT_EQ(assign.inputs.auto_trigger, 0);
  EXPECT_EQ(assign.inputs.scene_mix, 1);
  EXPECT_TRUE(assign.auto_toggle);
  EXPECT_TRUE(console.output.AutoToggle());
}

TEST_F(InputAssignDialog, CancelStoresNothing) {
  SInputAssign assign;
  assign.inputs.master = 9;
  root.on_step = [](CInputAssignDlg& dialog, int) {
    dialog.SlotField(CInputAssignDlg::kMaster).SetNumText("10");
    dialog.ToggleBox().SendSelected();
    Root::Cancel(dialog);
  };
  EXPECT_FALSE(RunInputAssignDialog(&root, nullptr, context, assign));
  EXPECT_EQ(assign.inputs.master, 9);
  EXPECT_FALSE(assign.auto_toggle);
  EXPECT_FALSE(console.output.AutoToggle());
}

}  // namespace

}  // namespace input_assign_dlg_test
