// The Qt file panel as a user picks a listed file whose name is not UTF-8
// (Latin-1 "caf\xe9.dmc"), which Qt does not list: the panel lists it apart,
// the answer names that file by its bytes, a save over it asks first, and
// names that show alike are refused, not guessed. The panel counts as a
// nested loop while it runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/panels/file_panel.h"
#include "platform/system/nested_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_panel_qt_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr int kListingMs = 20000;  // the panel lists its folder on a thread of its own

QFileDialog* OpenPanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

// The panel's file list, whichever view it shows.
QAbstractItemView* FileView(QFileDialog& panel) {
  for (const char* name : {"listView", "treeView"}) {
    auto* view = panel.findChild<QAbstractItemView*>(name);
    if (view && view->isVisible()) return view;
  }
  return nullptr;
}

QModelIndex ListedRow(QAbstractItemView& view, const QString& shown) {
  QAbstractItemModel* model = view.model();
  for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, view.rootIndex());
    if (index.data().toString() == shown) return index;
  }
  return {};
}

// The user clicks the entry shown as `shown`, once it is listed: in Qt's
// list, or in the panel's own list of what Qt does not list.
bool ClickListed(QFileDialog& panel, const QString& shown, bool unlisted) {
  QAbstractItemView* view =
      unlisted ? panel.findChild<QAbstractItemView*>("filePanelUnlisted") : FileView(panel);
  if (!view || !view->isVisible()) return false;
  if (!QTest::qWaitFor([&] { return ListedRow(*view, shown).isValid(); }, kListingMs)) return false;
  const QModelIndex index = ListedRow(*view, shown);
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    view->visualRect(index).center());
  return true;
}

// The user clicks Open or Save.
void ClickAccept(QFileDialog& panel) {
  auto* buttons = panel.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  for (QAbstractButton* button : buttons->buttons()) {
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      ASSERT_TRUE(button->isEnabled());
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  FAIL() << "no accept button";
}

// Answers the next message box the panel shows with `answer`, keeping its
// text; it looks again at every turn until one is up.
class MessageAnswer {
 public:
  explicit MessageAnswer(QMessageBox::StandardButton answer) : m_answer(answer) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start(0);
  }
  const QString& Text() const { return m_text; }

 private:
  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      m_text = box->text();
      QAbstractButton* button = box->button(m_answer);
      if (!button) button = box->buttons().value(0);
      m_timer.stop();
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  QMessageBox::StandardButton m_answer;
  QTimer m_timer;
  QString m_text;
};

class FilePanelQt : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "file-panel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The last two both show as "a\u00e9\u00e9.dmc".
    for (const char* name :
         {"caf\xe9.dmc", "plain.dmc", "a\xe9\xc3\xa9.dmc", "a\xc3\xa9\xe9.dmc"}) {
      std::ofstream(m_root / name, std::ios::binary) << name;
    }
    // Neither is offered: the filter leaves out the one, Qt cannot enter the other.
    std::ofstream(m_root / "notes\xe9.txt", std::ios::binary) << "notes";
    fs::create_directory(m_root / "dossier\xe9");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  std::string Path(const char* name) const { return (m_root / name).string(); }

  fs::path m_root;
};

// Each case: what the panel is asked for, the entry the user clicks (none:
// the proposed name stands), the question the panel asks with the answer
// given, and what comes back. A refused or declined choice leaves the panel
// up, and the user then cancels it.
TEST_F(FilePanelQt, AnEntryWhoseNameIsNotUtf8IsOfferedApartAndAnsweredByItsBytes) {
  struct Case {
    const char* label;
    platform::FilePanelKind kind;
    const char* proposed;  // the request's file name
    const char* clicked;   // the text of the entry clicked, as UTF-8; null: none
    bool unlisted;         // clicked in the panel's list of what Qt does not list
    const char* asked;     // part of the question asked; null: none
    QMessageBox::StandardButton answer;
    const char* chosen;  // the file answered; null: cancelled
  };
  const Case cases[] = {
      {"open", platform::FilePanelKind::kOpen, "", "caf\u00e9.dmc", true, nullptr,
       QMessageBox::NoButton, "caf\xe9.dmc"},
      {"open utf-8", platform::FilePanelKind::kOpen, "", "plain.dmc", false, nullptr,
       QMessageBox::NoButton, "plain.dmc"},
      {"save over it", platform::FilePanelKind::kSave, "new.dmc", "caf\u00e9.dmc", true,
       "already exists", QMessageBox::Yes, "caf\xe9.dmc"},
      {"save over it declined", platform::FilePanelKind::kSave, "new.dmc", "caf\u00e9.dmc", true,
       "already exists", QMessageBox::No, nullptr},
      {"save as its own name", platform::FilePanelKind::kSave, "caf\xe9.dmc", nullptr, false,
       "already exists", QMessageBox::Yes, "caf\xe9.dmc"},
      {"two show alike", platform::FilePanelKind::kOpen, "", "a\u00e9\u00e9.dmc", true,
       "Several files", QMessageBox::Ok, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::FilePanelRequest request;
    request.kind = c.kind;
    request.directory = m_root.string();
    request.file_name = c.proposed;
    request.name_filters = {"Chases (*.dmc)"};
    request.selected_filter = 0;
    bool left_up = false;
    QString asked;
    QTimer::singleShot(0, [&] {
      QFileDialog* panel = OpenPanel();
      ASSERT_NE(panel, nullptr);
      QStringList offered;
      if (auto* unlisted = panel->findChild<QListWidget*>("filePanelUnlisted")) {
        for (int row = 0; row < unlisted->count(); ++row)
          offered.append(unlisted->item(row)->text());
      }
      EXPECT_EQ(offered, (QStringList{"a\u00e9\u00e9.dmc", "a\u00e9\u00e9.dmc", "caf\u00e9.dmc"}));
      if (c.clicked) {
        if (!ClickListed(*panel, QString::fromUtf8(c.clicked), c.unlisted)) {
          ADD_FAILURE() << "not listed";
          panel->reject();
          return;
        }
        EXPECT_EQ(panel->findChild<QLineEdit*>("fileNameEdit")->text(),
                  QString::fromUtf8(c.clicked));
      }
      std::unique_ptr<MessageAnswer> answer;
      if (c.asked) answer = std::make_unique<MessageAnswer>(c.answer);
      ClickAccept(*panel);
      if (answer) asked = answer->Text();
      if (c.chosen) return;
      left_up = panel->isVisible();
      panel->reject();
    });
    const platform::FilePanelAnswer answer = platform::SystemFilePanel().Run(request);
    if (c.asked) {
      EXPECT_TRUE(asked.contains(QString::fromUtf8(c.asked))) << asked.toStdString();
    } else {
      EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    }
    EXPECT_EQ(answer.accepted, c.chosen != nullptr);
    EXPECT_EQ(answer.path, c.chosen ? Path(c.chosen) : "");
    if (!c.chosen) {
      EXPECT_TRUE(left_up) << "the panel closed";
    }
    QApplication::processEvents();
  }
}

// The panel runs as a nested loop of the platform, counted while it runs and
// no longer once it closed.
TEST_F(FilePanelQt, ThePanelCountsAsANestedLoopWhileItRuns) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::kOpen;
  request.directory = m_root.string();
  int depth = 0;
  QTimer::singleShot(0, [&] {
    depth = platform::NestedLoopDepth();
    if (QFileDialog* panel = OpenPanel()) panel->reject();
  });
  EXPECT_FALSE(platform::SystemFilePanel().Run(request).accepted);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(platform::NestedLoopDepth(), 0);
}

}  // namespace

}  // namespace file_panel_qt_offscreen_test
