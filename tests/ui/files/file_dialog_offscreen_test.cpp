// The dialogs over the Qt panel: a QFileDialog the test plays as the user
// would, picking a filter and a file, or cancelling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string_view>

#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "tests/support/file_support.h"
#include "ui/files/file_dialog.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_dialog_offscreen_test {

namespace {

// Finds the panel from inside its own modal loop by looking through the top-level widgets. Hidden
// dialogs are passed over, so a closed panel that still exists is not taken for the running one;
// null means none is up.
QFileDialog* OpenPanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

class FileDialogQt : public testing::Test {
 protected:
  void SetUp() override {
    // Each string describes one type in four lines: creator code, type code, extension and the
    // text shown to the user. Their order is the order of the panel's filters.
    m_source.Add(kResTypeStrings, "TESTFFLT",
                 MakeStrListBytes(std::vector<std::string_view>{"QVxx\nTEXT\ntxt\nPlain text", "QVxx\nQVSC\ndms\nScene"}));
    LStrListResRef list;
    list.Open("TESTFFLT", &m_source, kResTypeStrings);
    m_types = CFileTypeList(list);
    m_tree.WriteFile("Notes.txt", "n");
    m_tree.WriteFile("Stage.dms", "s");
  }

  // Declared first and so destroyed last, after the type list that was read from it.
  LResMemSource m_source;
  CFileTypeList m_types;
  file_test::TempTree m_tree;
};

TEST_F(FileDialogQt, PickingTheSecondFilterAndAFileAnswersItsLocationAndType) {
  LOpenDialog dialog;
  dialog.SetTypes(&m_types);
  dialog.SetDefaultPath(m_tree.Location("Notes.txt"));
  std::vector<std::string> allowed_after_pick;
  bool shown = false;
  // Run blocks until the panel closes, so the user's part is queued beforehand and fires once the
  // panel's event loop turns. The captured locals are still alive then, because Run has not
  // returned.
  QTimer::singleShot(0, [&] {
    QFileDialog* panel = OpenPanel();
    // An ASSERT in here leaves only the lambda, not the test, so shown is checked again after Run
    // to prove that the panel was really reached.
    ASSERT_NE(panel, nullptr);
    shown = true;
    // The child widgets looked up below, such as the type combo box, exist only in Qt's own
    // dialog. A native panel would have none of them to find.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->nameFilters(), (QStringList{"Plain text (*.txt)", "Scene (*.dms)"}));
    // The default file ends in txt, which matches the first type.
    EXPECT_EQ(panel->selectedNameFilter(), "Plain text (*.txt)");
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), m_tree.Root());
    auto* types = panel->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QTest::keyClick(types, Qt::Key_Down);  // the user moves to the second type
    EXPECT_EQ(panel->selectedNameFilter(), "Scene (*.dms)");
    // Read before the panel closes, so the dialog must have heard of the new filter at once and
    // not through the final answer.
    allowed_after_pick = dialog.AllowedExtensions();
    panel->selectFile(QString::fromStdString(m_tree.Path("Stage.dms")));
    // QFileDialog declares accept as protected, while in QDialog it is public. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();  // as the OK button
  });
  dialog.Run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(allowed_after_pick, std::vector<std::string>{"dms"}) << "the pick is followed while the panel runs";
  EXPECT_TRUE(dialog.WasAccepted());
  EXPECT_EQ(dialog.GetPath().View(), m_tree.Location("Stage.dms").View());
  EXPECT_EQ(dialog.GetSelectedType().type, FourCC("QVSC"));
  // Events left over from the closed panel are handled here, before the next test looks for a
  // visible one.
  QApplication::processEvents();
}

TEST_F(FileDialogQt, CancelAnswersNotAccepted) {
  LSaveDialog dialog;
  dialog.SetTypesAndSelectFirst(&m_types);
  dialog.SetDefaultPath(m_tree.Location("Plot.txt"));
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QFileDialog* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    shown = true;
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    panel->reject();
  });
  dialog.Run();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog.WasAccepted());
  // A default file was proposed, yet after a cancel it must not come back as the chosen path.
  EXPECT_TRUE(dialog.GetPath().IsEmpty());
  QApplication::processEvents();
}

// A name typed without an extension is saved with the picked type's; one
// typed with an extension of its own keeps it.
TEST_F(FileDialogQt, ASaveTakesThePickedTypesExtensionForANameTypedWithoutOne) {
  struct Case {
    bool second_type;
    const char* typed;
    const char* saved;
  };
  // Stage2 is typed with the second type picked and so gets dms. The v2 of the last name belongs
  // to neither type, yet it counts as an extension, so no txt is added.
  for (const Case& c : {Case{false, "Plot", "Plot.txt"}, Case{true, "Stage2", "Stage2.dms"},
                        Case{false, "Plot.v2", "Plot.v2"}}) {
    SCOPED_TRACE(c.typed);
    LSaveDialog dialog;
    dialog.SetTypesAndSelectFirst(&m_types);
    dialog.SetDirectory(m_tree.Location());
    QTimer::singleShot(0, [&] {
      QFileDialog* panel = OpenPanel();
      ASSERT_NE(panel, nullptr);
      if (c.second_type) QTest::keyClick(panel->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
      auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromUtf8(c.typed));
      // Calling the slot by its name through the meta-object gets past its protected access, so
      // the dialog reads the name field as it would for a user.
      QMetaObject::invokeMethod(panel, "accept");  // as Return in the name field
    });
    dialog.Run();
    ASSERT_TRUE(dialog.WasAccepted());
    // None of the three saved names exists in the tree, which holds only Notes.txt and Stage.dms,
    // so no question about overwriting comes between.
    EXPECT_EQ(dialog.GetPath().View(), m_tree.Location(c.saved).View());
    QApplication::processEvents();
  }
}

TEST_F(FileDialogQt, AFolderPanelAnswersTheChosenFolder) {
  // The folder has to exist before the panel can choose it.
  std::filesystem::create_directories(m_tree.Path("Shows"));
  LFolderDialog dialog;
  dialog.SetDirectory(m_tree.Location());
  QTimer::singleShot(0, [&] {
    QFileDialog* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // In this mode the panel answers a folder, so selectFile is given the folder's path and not a
    // file's.
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->selectFile(QString::fromStdString(m_tree.Path("Shows")));
    static_cast<QDialog*>(panel)->accept();  // as the OK button
  });
  dialog.Run();
  EXPECT_TRUE(dialog.WasAccepted());
  EXPECT_EQ(dialog.GetPath().View(), m_tree.Location("Shows").View());
  QApplication::processEvents();
}

}  // namespace

}  // namespace file_dialog_offscreen_test
