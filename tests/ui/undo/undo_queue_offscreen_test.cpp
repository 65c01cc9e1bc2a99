// Undo and Redo of a document window on the Qt desktop: after a change, the
// Edit menu offers "Undo <name>", Ctrl+Z restores the value and Ctrl+Shift+Z
// applies it again.
#include "ui/undo/undo_queue.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "foundation/records/rec.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/main_loop.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "tests/support/rec_support.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace undo_queue_offscreen_test {

namespace {

constexpr uint8_t kLevelField = 0;  // the NODE record's NUM

// A module window with an undo queue, which sees every message first.
class DocumentWindow : public LFrame {
 public:
  explicit DocumentWindow(LHandler* owner)
      : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))) {}
  LMessage Handle(const LMessage& in) override {
    if (undo.Handle(in)) return LMessage::Empty();
    return LFrame::Handle(in);
  }
  CUNDOQ undo;
};

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

// The Edit menu's action for a command, as the user sees it once the menu
// opened.
QAction* ShownAction(QMenu* menu, const char* title_start) {
  emit menu->aboutToShow();
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(QString::fromUtf8(title_start))) return action;
  }
  return nullptr;
}

TEST(QtUndo, TheEditMenuNamesTheChangeAndTheKeysUndoAndRedoIt) {
  layout_support::UseAppResources();
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  LWindow::InstallCommandTargetQuery(loop);
  LKeyState keys;
  LMenuBar app(&root, LResKey("APP"), nullptr);

  CRecNotifier document(rec_test::NewNode());
  DocumentWindow window(&root);
  LPane level_field(&window, &window);  // where the change is made
  window.SetBounds({60, 60, 360, 260});
  window.SelectWindow();
  QApplication::processEvents();
  {
    CUndoStrmGroup change(&level_field, "Level");
    LRecRef(document.Root()).SetI32(&level_field, kLevelField, 50);
  }
  ASSERT_EQ(document.Root()->GetI32(kLevelField), 50);

  QMenu* const edit = static_cast<platform::qt::QtNativeMenu*>(app.FindMenu("EDIT")->Native())->Menu();
  QAction* undo = ShownAction(edit, "Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text().toStdString(), "Undo Level\tCtrl+Z");
  QAction* redo = ShownAction(edit, "Redo");
  ASSERT_NE(redo, nullptr);
  EXPECT_FALSE(redo->isEnabled());
  edit->popup(WidgetOf(window)->mapToGlobal(QPoint(10, 10)));
  QApplication::processEvents();
  const QImage shown = edit->grab().toImage();
  EXPECT_FALSE(shown.isNull());
  edit->hide();

  QWidget* const widget = WidgetOf(window);
  QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(document.Root()->GetI32(kLevelField), 0) << "Ctrl+Z restores the value before the change";
  redo = ShownAction(edit, "Redo");
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->text().toStdString(), "Redo Level\tCtrl+Shift+Z");
  EXPECT_FALSE(ShownAction(edit, "Undo")->isEnabled());

  QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(document.Root()->GetI32(kLevelField), 50) << "Redo applies the change again";
  EXPECT_EQ(ShownAction(edit, "Undo")->text().toStdString(), "Undo Level\tCtrl+Z");
  QApplication::processEvents();
}

}  // namespace

}  // namespace undo_queue_offscreen_test
