// The dialog of new scenes' times shows the five settings and stores them
// back as tidy number texts on OK only.
#include "console/dialogs/scene_times_dlg.h"

#include <gtest/gtest.h>

#include "foundation/prefs/app_settings.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_times_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CSceneTimesDlg>;

// Stores a known text under each setting name, lets a script change the fields during
// RunSceneTimesDialog, and reads the settings back with Stored. Field n, kSettingNames[n] and
// entry n of each text list belong together, so a changed order or count must be carried into the
// lists.
class SceneTimesDialog : public window_support::WindowTest {
 protected:
  SceneTimesDialog() {
    layout_support::UseAppResources();
    // Needs an entry for each of the kFieldCount fields, or the loop reads past its end. The empty
    // one checks that a time may be unset.
    const char* const stored[] = {"0.5", "", "2.5", "3", "10"};
    for (uint32_t n = 0; n < CSceneTimesDlg::kFieldCount; ++n) {
      settings.SetString(CSceneTimesDlg::kSettingNames[n], stored[n]);
    }
  }
  std::vector<std::string> Stored() const {
    std::vector<std::string> out;
    for (const char* name : CSceneTimesDlg::kSettingNames) out.push_back(settings.GetString(name).ToString());
    return out;
  }
  Root root;
  CAppSettings settings;
};

TEST_F(SceneTimesDialog, OkStoresEachFieldAsATidyNumber) {
  std::vector<std::string> shown;
  root.on_step = [&](CSceneTimesDlg& dialog, int) {
    // Read before the loop below overwrites the fields, so shown holds what the dialog loaded.
    for (uint32_t n = 0; n < CSceneTimesDlg::kFieldCount; ++n) shown.push_back(dialog.Field(n).GetText());
    // Leading and trailing zeros go, so 007 is stored as 7 and 1.50 as 1.5, while .5 gains its
    // zero. An empty field stays empty, and x, which is no number, is stored as empty too.
    const char* const typed[] = {"007", "1.50", "", ".5", "x"};
    for (uint32_t n = 0; n < CSceneTimesDlg::kFieldCount; ++n) dialog.Field(n).SetText(typed[n]);
    Root::Ok(dialog);
  };
  EXPECT_TRUE(RunSceneTimesDialog(&root, nullptr, settings));
  EXPECT_EQ(shown, (std::vector<std::string>{"0.5", "", "2.5", "3", "10"}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"7", "1.5", "", "0.5", ""}));
}

TEST_F(SceneTimesDialog, CancelStoresNothing) {
  root.on_step = [](CSceneTimesDlg& dialog, int) {
    dialog.Field(0).SetText("9");
    Root::Cancel(dialog);
  };
  EXPECT_FALSE(RunSceneTimesDialog(&root, nullptr, settings));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"0.5", "", "2.5", "3", "10"}));
}

}  // namespace

}  // namespace scene_times_dlg_test
