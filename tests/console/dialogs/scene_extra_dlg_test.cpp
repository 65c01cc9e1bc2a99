// The merge question: asked only when the numbered scenes differ, with only
// the boxes that apply, and a cancelled question cancels the merge.
#include "console/dialogs/scene_extra_dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/scenes/scene_set.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_extra_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CSceneExtraDlg>;

// AppendNew returns the index of the new scene, which SetNumber needs. Scenes keep the order of
// the list, and an empty text makes an unnumbered scene.
void AddScenes(CSceneSet& set, const std::vector<const char*>& numbers) {
  for (const char* number : numbers) set.SetNumber(nullptr, static_cast<uint32_t>(set.AppendNew(nullptr)), number);
}

// AskSceneExtras may or may not open its dialog on root; root.steps tells which, as it counts the
// calls of the script.
class SceneExtraDialog : public window_support::WindowTest {
 protected:
  SceneExtraDialog() { layout_support::UseAppResources(); }
  Root root;
};

TEST_F(SceneExtraDialog, MatchingNumbersMergeWithoutAsking) {
  CSceneSet console;
  CSceneSet file;
  AddScenes(console, {"1", "2", ""});
  AddScenes(file, {"2", "1", "", ""});  // order and unnumbered scenes do not count
  // The first value says that the merge goes ahead; the other two, keep and add, stay false
  // because no scene is extra on either side.
  EXPECT_EQ(AskSceneExtras(&root, nullptr, console, file), (SSceneExtraAnswer{true, false, false}));
  EXPECT_EQ(root.steps, 0);
}

TEST_F(SceneExtraDialog, OnlyTheBoxesThatApplyAreShownAndAnswered) {
  struct Case {
    const char* what;
    std::vector<const char*> console;
    std::vector<const char*> file;
    bool keep_shown;
    bool add_shown;
    bool uncheck_keep;
    bool ok;
    SSceneExtraAnswer answer;
  };
  // Keep applies to numbers found only in the console, add to numbers found only in the file. With
  // 1, 2 against 1, 3 both are offered, and unchecking keep leaves {true, false, true}. Cancel
  // turns all three false.
  const Case cases[] = {
      {"console has more", {"1", "2"}, {"1"}, true, false, false, true, {true, true, false}},
      {"file has more", {"1"}, {"1", "1.5"}, false, true, false, true, {true, false, true}},
      {"both, keep unchecked", {"1", "2"}, {"1", "3"}, true, true, true, true, {true, false, true}},
      {"cancelled", {"1", "2"}, {"3"}, true, true, false, false, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSceneSet console;
    CSceneSet file;
    AddScenes(console, c.console);
    AddScenes(file, c.file);
    // Root serves all the cases, so its count must restart for the check of exactly one step
    // below.
    root.steps = 0;
    root.on_step = [&](CSceneExtraDlg& dialog, int) {
      EXPECT_EQ(dialog.KeepBox().IsVisible(), c.keep_shown);
      EXPECT_EQ(dialog.AddBox().IsVisible(), c.add_shown);
      // Both boxes are checked even when hidden, so the answer cannot rest on the check alone:
      // with more in the console, the hidden add box is checked but add is answered false.
      EXPECT_TRUE(dialog.KeepBox().IsChecked());
      EXPECT_TRUE(dialog.AddBox().IsChecked());
      if (c.uncheck_keep) dialog.KeepBox().SendSelected();
      c.ok ? Root::Ok(dialog) : Root::Cancel(dialog);
    };
    EXPECT_EQ(AskSceneExtras(&root, nullptr, console, file), c.answer);
    EXPECT_EQ(root.steps, 1);
  }
}

}  // namespace

}  // namespace scene_extra_dlg_test
