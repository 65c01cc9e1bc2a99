// The go-to-scene dialog: Go only with a number, the first scene of that
// number found, and a message for a number no scene has.
#include "console/dialogs/scene_number_dlg.h"

#include <gtest/gtest.h>

#include "console/scenes/scene_set.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_number_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CSceneNumberDlg>;

class SceneNumberDialog : public window_support::WindowTest {
 protected:
  SceneNumberDialog() {
    layout_support::UseAppResources();
    for (const char* number : {"1", "", "2.5", "2.5"}) {
      scenes.SetNumber(nullptr, static_cast<uint32_t>(scenes.AppendNew(nullptr)), number);
    }
  }
  Root root;
  CSceneSet scenes;
};

TEST_F(SceneNumberDialog, GoIsOfferedOnlyForANumber) {
  CSceneNumberDlg dialog(&root, nullptr);
  EXPECT_FALSE(dialog.GoButton().IsEnabled());
  dialog.SetNumber("4");
  EXPECT_TRUE(dialog.GoButton().IsEnabled());
  dialog.NumberField().SetText("");
  LMessage(LEditText_Change, &dialog.NumberField(), &dialog).Send();
  EXPECT_FALSE(dialog.GoButton().IsEnabled());
}

TEST_F(SceneNumberDialog, GoFindsTheFirstSceneOfTheNumber) {
  struct Case {
    const char* typed;
    bool go;
    int32_t found;
    const char* kept;
    size_t messages;
  };
  const Case cases[] = {
      {"2.5", true, 2, "2.5", 0},  // the first of two
      {"7", true, -1, "7", 1},     // no such scene: told, nothing found
      {"1", false, -1, "3", 0},    // cancelled: the kept number stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    root.messages.clear();
    LStr number("3");
    std::string prefilled;
    root.on_step = [&](CSceneNumberDlg& dialog, int) {
      prefilled = dialog.Number();
      dialog.SetNumber(c.typed);
      c.go ? Root::Ok(dialog) : Root::Cancel(dialog);
    };
    EXPECT_EQ(RunSceneNumberDialog(&root, nullptr, scenes, number), c.found);
    EXPECT_EQ(prefilled, "3");
    EXPECT_EQ(number.ToString(), c.kept);
    ASSERT_EQ(root.messages.size(), c.messages);
  }
  LStrListResRef console_texts;
  console_texts.Open(LResKey(kConsoleStringsName), nullptr, kResTypeStrings);
  root.messages.clear();
  LStr number("8");
  root.on_step = [](CSceneNumberDlg& dialog, int) { Root::Ok(dialog); };
  EXPECT_EQ(RunSceneNumberDialog(&root, nullptr, scenes, number), -1);
  ASSERT_EQ(root.messages.size(), 1u);
  EXPECT_EQ(root.messages[0], console_texts.GetString(kNoSceneNumberText).View());
}

}  // namespace

}  // namespace scene_number_dlg_test
