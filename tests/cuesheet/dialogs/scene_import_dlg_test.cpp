// The scene import dialog: it opens on the remembered choice, OK answers
// the choice shown, and the choice is remembered after Cancel too.
#include "cuesheet/dialogs/scene_import_dlg.h"

#include <gtest/gtest.h>

#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_import_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CSceneImportDlg>;

class SceneImportDialog : public window_support::WindowTest {
 protected:
  SceneImportDialog() { layout_support::UseAppResources(); }
  Root root;
};

TEST_F(SceneImportDialog, TheChoiceIsRememberedAfterOkAndCancel) {
  const SSceneImportStep first = RememberedSceneImportStep();
  EXPECT_EQ(first.mode, SSceneImportStep::kPadded);
  EXPECT_EQ(first.pad_seconds, 0.0);
  EXPECT_EQ(first.fixed_seconds, 10.0);

  struct Case {
    const char* what;
    bool ok;
    uint32_t radio;     // the radio the user turns on
    const char* pad;    // typed into the first time
    const char* fixed;  // typed into the second
    SSceneImportStep kept;
  };
  const Case cases[] = {
      {"OK on a fixed step", true, 1, "2", "0.01", {SSceneImportStep::kFixed, 2.0, 0.01f}},
      {"Cancel still keeps", false, 0, "1.5", "1200", {SSceneImportStep::kPadded, 1.5, 999.99f}},
  };
  SSceneImportStep remembered = first;
  SSceneImportStep before = first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SSceneImportStep shown;
    root.steps = 0;
    root.on_step = [&](CSceneImportDlg& dialog, int) {
      shown = dialog.Step();
      dialog.Radio(c.radio).SendSelected();
      dialog.Seconds(0).SetNumText(c.pad);
      dialog.Seconds(1).SetNumText(c.fixed);
      c.ok ? Root::Ok(dialog) : Root::Cancel(dialog);
    };
    EXPECT_EQ(RunSceneImportDialog(&root, nullptr, remembered), c.ok);
    EXPECT_EQ(shown.mode, before.mode) << "opened on the remembered choice";
    EXPECT_FLOAT_EQ(static_cast<float>(shown.pad_seconds), static_cast<float>(before.pad_seconds));
    EXPECT_FLOAT_EQ(static_cast<float>(shown.fixed_seconds), static_cast<float>(before.fixed_seconds));
    EXPECT_EQ(remembered.mode, c.kept.mode);
    EXPECT_FLOAT_EQ(static_cast<float>(remembered.pad_seconds), static_cast<float>(c.kept.pad_seconds));
    EXPECT_FLOAT_EQ(static_cast<float>(remembered.fixed_seconds), static_cast<float>(c.kept.fixed_seconds));
    before = remembered;
  }
}

}  // namespace

}  // namespace scene_import_dlg_test
