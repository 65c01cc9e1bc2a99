// The open panel of the console's scenes over the Qt panel: the merge box
// shows inside the QFileDialog with its text, and what the user leaves in it
// is what the command reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>

#include "console/persist/scene_panels.h"
#include "foundation/res/str_list_res.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_panels_offscreen_test {

namespace {

QFileDialog* OpenPanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

TEST(ScenePanelsQt, TheMergeBoxShowsInThePanelAndAnswers) {
  layout_support::UseAppResources();
  file_test::TempTree tree;
  tree.WriteFile("show.dms", "x");
  LStrListResRef texts;
  texts.Open(LResKey(kConsoleExtraName), nullptr, kResTypeStrings);
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    bool shown = false;
    QTimer::singleShot(0, [&] {
      QFileDialog* panel = OpenPanel();
      ASSERT_NE(panel, nullptr);
      auto* box = panel->findChild<QCheckBox*>("filePanelCheckBox");
      ASSERT_NE(box, nullptr);
      shown = box->isVisible();
      EXPECT_EQ(box->text().toStdString(), std::string(texts.GetString(0).View()));
      EXPECT_FALSE(box->isChecked());
      box->click();  // the user ticks it
      panel->selectFile(QString::fromStdString(tree.Path("show.dms")));
      if (accept) {
        static_cast<QDialog*>(panel)->accept();
      } else {
        panel->reject();
      }
    });
    bool merge = false;
    LStr chosen;
    EXPECT_EQ(RunSceneOpenPanel(tree.Location("show.dms"), merge, chosen), accept);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(merge);
    if (accept) {
      EXPECT_EQ(chosen.View(), tree.Location("show.dms").View());
    }
    QApplication::processEvents();
  }
}

}  // namespace

}  // namespace scene_panels_offscreen_test
